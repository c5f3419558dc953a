// The C string reader: any source reads the same however the reader's buffer cuts it, with
// the same warnings and problems on the same lines, and a string literal written from any
// bytes, in any of C's ways of writing them, reads back as those bytes, wherever lines are
// spliced in the declaration and whatever #if groups stand around it.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "extract/c_string_extraction.h"
#include "support/fake_file_system.h"

namespace {

struct Songs {
  std::vector<std::string> names;
  std::vector<std::string> texts;
  std::vector<std::string> warnings;  // "LINE message"
  std::string problem;
  bool operator!=(const Songs& other) const {
    return names != other.names || texts != other.texts || warnings != other.warnings ||
           problem != other.problem;
  }
};

std::vector<songpack::MacroOption> macros_of(const std::vector<std::string>& options) {
  std::vector<songpack::MacroOption> macros;
  for (const std::string& option : options) {
    songpack::MacroOption macro;
    std::string error;
    if (!songpack::read_macro_option(option[1], option.substr(2), &macro, &error)) abort();
    macros.push_back(macro);
  }
  return macros;
}

Songs read(const std::string& source, const std::string& selection, size_t buffer,
           const std::vector<std::string>& options = {}) {
  songpack::FakeFileSystem fs;
  fs.create("songs.h", source);
  songpack::LineReader reader(fs, "songs.h", buffer);
  songpack::ScratchFile scratch(fs, "scratch", 1 << 20);
  songpack::CStringSongs songs = songpack::read_c_strings(
      reader, songpack::parse_selection(selection).selector, scratch, macros_of(options));
  Songs result{songs.names, {}, {}, songs.problem.message()};
  for (const songpack::SourceWarning& warning : songs.warnings) {
    result.warnings.push_back(std::to_string(warning.line) + " " + warning.message);
  }
  for (const songpack::ScratchFile::Text& text : scratch.texts()) {
    std::string bytes(static_cast<size_t>(text.size), '\0');
    scratch.rewind_text(text);
    scratch.read_text(bytes.data(), bytes.size());
    result.texts.push_back(bytes);
  }
  return result;
}

// Writes `bytes` as C string literals, choosing for each byte how to write it from `ways`.
std::string literal_of(const std::string& bytes, const std::string& ways) {
  std::string out = "\"";
  auto way = [&](size_t i) {
    return ways.empty() ? 0 : static_cast<unsigned char>(ways[i % ways.size()]);
  };
  bool after_hex = false;  // a raw hex digit must not follow a hex escape in one literal
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    unsigned w = way(i);
    char escape[8];
    if (w % 11 == 0) out += "\" /* between */ \"";  // adjacent literals joined
    if (w % 13 == 0) out += "\\\n";                 // a line splice
    bool hex_digit = std::isxdigit(c) != 0;
    if (after_hex && hex_digit) out += "\" \"";
    after_hex = false;
    switch (w % 4) {
      case 0:
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
          out += static_cast<char>(c);
          break;
        }
        [[fallthrough]];
      case 1:
        std::snprintf(escape, sizeof escape, "\\x%02x", c);
        out += escape;
        after_hex = true;
        break;
      case 2:
        std::snprintf(escape, sizeof escape, "\\%03o", c);
        out += escape;
        break;
      default:
        switch (c) {
          case '\n':
            out += "\\n";
            break;
          case '\t':
            out += "\\t";
            break;
          case '\\':
            out += "\\\\";
            break;
          case '"':
            out += "\\\"";
            break;
          case '\'':
            out += "\\'";
            break;
          case 7:
            out += "\\a";
            break;
          default:
            std::snprintf(escape, sizeof escape, "\\%o", c);
            out += escape;
            // A short octal escape must not run into a digit that follows it.
            if (i + 1 < bytes.size()) out += "\" \"";
        }
    }
  }
  return out + "\"";
}

// The declaration of `literal`, with lines spliced where `ways` says, in #if groups that
// compile it and skip look-alikes, as `frame` chooses.
std::string declaration_of(const std::string& literal, const std::string& ways, unsigned frame) {
  std::string head = "const char s[] PROGMEM =";
  // Backslash-newlines inside the words, before the '=', after it: never before the first
  // byte, which would join the line to the comment before it. From the back, so that each
  // place is one of the line as written.
  std::set<size_t, std::greater<size_t>> places;
  for (size_t i = 0; i < ways.size() && i < 3; ++i) {
    places.insert(1 + static_cast<unsigned char>(ways[i]) % head.size());
  }
  for (size_t at : places) head.insert(at, at % 2 ? "\\\r\n" : "\\\n");
  std::string initializer = frame & 2 ? "u8" + literal : literal;
  if (frame & 1) initializer = "(" + initializer + ")";
  std::string song = "// a song\n" + head + "\n  " + initializer + ";\n";
  const std::string decoy = "const char s[] PROGMEM = \"decoy\";\n";
  switch ((frame >> 2) % 5) {
    case 0:
      return song;
    case 1:
      return "#if 0\n" + decoy + "#endif\n" + song;
    case 2:
      return "#define TEMPO 2\n#if TEMPO > 1\n" + song + "#else\n" + decoy + "#endif\n";
    case 3:
      return "#ifdef LOUD\n" + decoy + "#elif defined(QUIET) || !LOUD\n" + song + "#endif\n";
    default:  // a comment hides the #endif in the group skipped
      return "#if\\\n 0\n/*\n#endif\n*/\n" + decoy + "#endif\n" + song;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    const std::vector<std::string> options =
        data[0] % 4 ? std::vector<std::string>{} : std::vector<std::string>{"-DA=2", "-UB"};
    for (const char* selection : {"songs.h", "songs.h:*", "songs.h:s"}) {
      Songs whole = read(input, selection, 1 << 17, options);
      if (read(input, selection, 16 + data[0] % 32, options) != whole) abort();
    }
    return 0;
  }
  // The song's bytes, then how to write each of them.
  size_t half = input.size() / 2;
  std::string bytes = input.substr(0, half), ways = input.substr(half);
  std::string source = declaration_of(literal_of(bytes, ways), ways, data[0] >> 1);
  Songs songs = read(source, "songs.h", 16 + data[0] % 64);
  if (songs.texts.size() != 1 || songs.texts[0] != bytes ||
      songs.names != std::vector<std::string>{"s"}) {
    std::fprintf(stderr, "source: %s\n", source.c_str());
    abort();
  }
  return 0;
}
