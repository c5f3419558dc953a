// Song headers made up at random from fixed seeds, read by gcc and by the C string reading:
// each header's songs sit in #if groups, with the header's own #define and #undef lines and
// -D and -U options, split over lines by backslash-newlines in every place one can fall, as
// u8 and parenthesised strings, with C's escapes. gcc compiles the header into a program
// that prints the bytes of each song declaration it compiled (sizeof minus the final zero);
// read_c_strings, and the built `songlib pack --c-strings`, must pack the same songs with
// the same bytes, and must fail exactly where gcc does, at the line gcc names.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "csource/gcc_tool.h"
#include "extract/c_string_extraction.h"
#include "library/library_format.h"
#include "support/fake_file_system.h"

namespace songpack {
namespace {

constexpr int SOURCES = 160;
constexpr int NAMES = 5;  // macro names the conditions use: M0 to M4

struct Header {
  std::string text;
  std::vector<std::string> options;  // "-DM1=2", "-UM3"
  bool broken = false;               // holds a directive gcc stops at
};

class HeaderMaker {
 public:
  explicit HeaderMaker(uint64_t seed) : random_(seed) {}

  Header header() {
    Header made;
    declarations_ = 0;
    top_level_.clear();
    const bool guarded = pick(3) == 0;
    const bool includes = pick(3) == 0;
    std::vector<std::string> lines;
    if (guarded) lines = {"#ifndef SONGS_H", "#define SONGS_H"};
    // After an #include a name nothing defines is not known: the options name them all.
    if (includes) lines.push_back("#include <stddef.h>");
    for (int i = 0, n = pick(3); i < n; ++i) lines.push_back(definition());
    items(0, &lines);
    if (guarded) lines.push_back("#endif");
    if (pick(8) == 0) {
      // Where the groups around it are compiled, so that gcc reads it.
      made.broken = true;
      size_t at = top_level_[static_cast<size_t>(pick(static_cast<int>(top_level_.size())))];
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), breakage());
    }
    for (const std::string& line : lines) made.text += spliced(line) + "\n";
    for (int i = 0; i < NAMES; ++i) {
      if (!includes && pick(2)) continue;
      const std::string name = "M" + std::to_string(i);
      switch (pick(3)) {
        case 0:
          made.options.push_back("-D" + name);
          break;
        case 1:
          made.options.push_back("-D" + name + "=" + expression(1));
          break;
        default:
          made.options.push_back("-U" + name);
      }
    }
    return made;
  }

  int declarations() const { return declarations_; }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string name() { return "M" + std::to_string(pick(NAMES)); }

  std::string leaf() {
    static const char* const constants[] = {"0", "1", "2", "3", "0x10", "1u"};
    switch (pick(4)) {
      case 0:
        return name();
      case 1:
        return pick(2) ? "defined(" + name() + ")" : "defined " + name();
      default:
        return constants[pick(6)];
    }
  }

  std::string expression(int depth) {
    static const char* const binary[] = {"+", "-", "*", "==", "!=", "<", ">", "&&", "||", "&"};
    if (depth == 0 || pick(3) == 0) return leaf();
    switch (pick(5)) {
      case 0:
        return "!" + leaf();
      case 1:
        return "(" + expression(depth - 1) + ") ? " + leaf() + " : " + leaf();
      default:
        return "(" + expression(depth - 1) + ") " + binary[pick(10)] + " " + leaf();
    }
  }

  // Every macro a definition makes has a value: an empty one in an #if is an error.
  std::string definition() {
    if (pick(4) == 0) return "#undef " + name();
    return "#define " + name() + " " + expression(1);
  }

  std::string condition(bool first) {
    if (first && pick(4) == 0) return (pick(2) ? "#ifdef " : "#ifndef ") + name();
    return std::string(first ? "#if " : "#elif ") + expression(2);
  }

  // A directive that gcc refuses, wherever it stands.
  std::string breakage() {
    static const char* const broken[] = {"#endif", "#else\n#else\n#endif", "#if 1 +\n#endif",
                                         "#if 1",  "#ifdef\n#endif",       "#if (2\n#endif"};
    return broken[pick(6)];
  }

  void items(int depth, std::vector<std::string>* lines) {
    for (int i = 0, n = 1 + pick(3); i < n; ++i) {
      if (depth == 0) top_level_.push_back(lines->size());
      const int choice = pick(depth < 2 ? 6 : 4);
      if (choice == 0) {
        lines->push_back(definition());
      } else if (choice <= 3) {
        declaration(depth, lines);
      } else {
        group(depth, lines);
      }
    }
  }

  void group(int depth, std::vector<std::string>* lines) {
    lines->push_back(condition(true));
    items(depth + 1, lines);
    for (int i = 0, n = pick(3); i < n; ++i) {
      lines->push_back(condition(false));
      items(depth + 1, lines);
    }
    if (pick(2)) {
      lines->push_back("#else");
      items(depth + 1, lines);
    }
    lines->push_back("#endif");
  }

  std::string literal() {
    // Pieces of a literal: escapes of every kind, bytes that mean something outside one.
    static const char* const pieces[] = {
        "ab",       "Zq",  "\\n", "\\t", "\\\\",     "\\\"", "\\101",     "\\x42\" \"",
        " ",        "?",   "#",   "/",   "*",        "'",    "/*",        "\\u00e9",
        "\xc3\xa9", "\\e", "\\'", ",",   ":d=4,o=5", "8c6",  "\\x7\" \"", "\\0101"};
    std::string text = pick(4) == 0 ? "u8\"" : "\"";
    for (int i = 0, n = pick(5); i < n; ++i) text += pieces[pick(sizeof pieces / sizeof pieces[0])];
    return text + "\"";
  }

  void declaration(int depth, std::vector<std::string>* lines) {
    static const char* const heads[] = {
        "static const char NAME[] PROGMEM =", "const char NAME[] PROGMEM =",
        "static const PROGMEM char NAME[] =", "static const char PROGMEM NAME[] ="};
    const std::string id = "s" + std::to_string(declarations_++);
    std::string head = heads[pick(4)];
    head.replace(head.find("NAME"), 4, id);
    std::vector<std::string> literals;
    for (int i = 0, n = 1 + pick(3); i < n; ++i) literals.push_back(literal());
    const bool parenthesised = pick(4) == 0, braced = pick(5) == 0;
    std::string open = std::string(braced ? "{" : "") + (parenthesised ? "(" : "");
    std::string close = std::string(parenthesised ? ")" : "") + (braced ? "}" : "");
    if (literals.size() > 1 && depth < 2 && pick(3) == 0) {
      // A group inside the initialiser chooses one of its literals.
      lines->push_back(head + " " + open + literals[0]);
      lines->push_back(condition(true));
      lines->push_back("  " + literals[1]);
      lines->push_back("#else");
      lines->push_back("  \"other\" /* " + std::to_string(pick(100)) + " */");
      lines->push_back("#endif");
      lines->push_back("  " + (literals.size() > 2 ? literals[2] : "") + close + ";");
    } else {
      std::string line = head + " " + open;
      for (const std::string& literal : literals) {
        line += literal + (pick(3) ? " " : " /* c */ ");
      }
      lines->push_back(line + close + ";");
    }
    lines->push_back("#define SHOW_" + id + " 1");
  }

  // The line with backslash-newlines put in at random places: never before its first byte,
  // which would join it to the line before, nor before the byte after a '#', nor at its end,
  // which would join the next line to it.
  std::string spliced(std::string line) {
    static const char* const splices[] = {"\\\n", "\\\r\n", "\\\n\\\n", "\\ \n"};
    std::set<size_t> places;
    const size_t first = line[0] == '#' ? 2 : 1;
    if (line.size() <= first) return line;
    for (int i = 0, n = pick(4); i < n; ++i) {
      places.insert(first + static_cast<size_t>(pick(static_cast<int>(line.size() - first))));
    }
    // From the back, so that the places stay those of the line as written.
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
      line.insert(*place, splices[pick(4)]);
    }
    return line;
  }

  std::mt19937_64 random_;
  int declarations_ = 0;
  std::vector<size_t> top_level_;  // where a line may go between the items compiled
};

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

// "NAME HEX" for each song, in file order.
using Songs = std::vector<std::string>;

struct GccReading {
  bool compiled = false;
  uint64_t first_error_line = 0;
  Songs songs;
  std::string messages;
};

GccReading read_by_gcc(const TempDir& dir, const Header& header, int declarations) {
  std::string program =
      "#include <stdio.h>\n"
      "#define PROGMEM\n"
      "#include \"songs.h\"\n"
      "static void show(const char* name, const char* bytes, unsigned long size) {\n"
      "  printf(\"%s \", name);\n"
      "  for (unsigned long i = 0; i + 1 < size; ++i) printf(\"%02x\", (unsigned char)bytes[i]);\n"
      "  printf(\"\\n\");\n"
      "}\n"
      "int main(void) {\n";
  for (int i = 0; i < declarations; ++i) {
    const std::string id = "s" + std::to_string(i);
    program +=
        "#ifdef SHOW_" + id + "\n  show(\"" + id + "\", " + id + ", sizeof " + id + ");\n#endif\n";
  }
  program += "  return 0;\n}\n";
  dir.write("songs.h", header.text);
  dir.write("main.c", program);
  std::vector<std::string> args = {"-std=gnu17", "-w", "-o", "songs", "main.c"};
  args.insert(args.end(), header.options.begin(), header.options.end());
  RunResult compiled = run_gcc(dir, args);
  GccReading reading;
  reading.messages = compiled.err;
  reading.compiled = compiled.exit_status == 0;
  if (!reading.compiled) {
    std::smatch match;
    static const std::regex error("songs\\.h:([0-9]+):(?:[0-9]+:)? error");
    if (std::regex_search(compiled.err, match, error)) {
      reading.first_error_line = std::stoull(match[1]);
    }
    return reading;
  }
  RunResult run = run_tool(dir / "songs", dir.path());
  EXPECT_EQ(run.exit_status, 0);
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) reading.songs.push_back(line);
  return reading;
}

std::vector<MacroOption> macros_of(const std::vector<std::string>& options) {
  std::vector<MacroOption> macros;
  for (const std::string& option : options) {
    MacroOption macro;
    std::string error;
    EXPECT_TRUE(read_macro_option(option[1], option.substr(2), &macro, &error)) << error;
    macros.push_back(macro);
  }
  return macros;
}

struct OurReading {
  bool failed = false;  // packed empty for a reason other than having no song
  uint64_t error_line = 0;
  Songs songs;
  std::string problem;
};

OurReading read_by_us(const Header& header, size_t buffer) {
  FakeFileSystem fs;
  fs.create("songs.h", header.text);
  LineReader reader(fs, "songs.h", buffer);
  ScratchFile scratch(fs, "scratch", 1 << 20);
  CStringSongs read = read_c_strings(reader, parse_selection("songs.h:*").selector, scratch,
                                     macros_of(header.options));
  OurReading reading;
  reading.problem = read.problem.message();
  if (read.outcome != ExtractionOutcome::Extracted) {
    std::smatch match;
    static const std::regex located("^songs\\.h:([0-9]+): ");
    if (std::regex_search(reading.problem, match, located)) {
      reading.failed = true;
      reading.error_line = std::stoull(match[1]);
    }
    return reading;
  }
  std::vector<ScratchFile::Text> texts = scratch.texts();
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string bytes(static_cast<size_t>(texts[i].size), '\0');
    scratch.rewind_text(texts[i]);
    scratch.read_text(bytes.data(), bytes.size());
    reading.songs.push_back(read.names[i] + " " + hex(bytes));
  }
  return reading;
}

// The last physical line of the logical line that starts on `line`: gcc names the line of
// the token it stops at, the reading the line of the directive's '#'.
uint64_t last_line_joined(const std::string& text, uint64_t line) {
  std::istringstream lines(text);
  std::string physical;
  for (uint64_t number = 1; std::getline(lines, physical); ++number) {
    if (number < line) continue;
    const size_t last = physical.find_last_not_of(" \r");
    if (last == std::string::npos || physical[last] != '\\') return number;
  }
  return line;
}

// The songs in a library that `songlib pack` wrote: each slot's name and text.
Songs songs_in_library(const std::string& library) {
  Songs songs;
  for (size_t slot = 0; slot < DIRECTORY_SLOTS && library.size() >= HEADER_SIZE; ++slot) {
    const auto* entry = reinterpret_cast<const unsigned char*>(library.data() + slot * ENTRY_SIZE);
    const uint16_t offset = get_u16le(entry + OFFSET_FIELD_AT);
    const uint16_t length = get_u16le(entry + LENGTH_FIELD_AT);
    if (length == 0) break;
    std::string name(reinterpret_cast<const char*>(entry), NAME_FIELD_SIZE);
    name.resize(name.find('\0'));
    songs.push_back(name + " " + hex(library.substr(offset, length - 1u)));
  }
  return songs;
}

TEST(CStringsGccTest, PacksTheSongsGccCompiles) {
  SKIP_WITHOUT_GCC();
  int compiled_sources = 0, broken_sources = 0, declarations = 0, songs = 0;
  size_t bytes = 0, splices = 0, directives = 0;
  double gcc_seconds = 0, pack_seconds = 0;
  for (int n = 0; n < SOURCES; ++n) {
    HeaderMaker maker(1000 + static_cast<uint64_t>(n));
    Header header = maker.header();
    declarations += maker.declarations();
    for (size_t at = header.text.find("\\"); at != std::string::npos;
         at = header.text.find("\\", at + 1)) {
      const size_t next = header.text.find_first_not_of(' ', at + 1);
      if (next != std::string::npos && (header.text[next] == '\n' || header.text[next] == '\r')) {
        ++splices;
      }
    }
    for (size_t at = header.text.find("\n#"); at != std::string::npos;
         at = header.text.find("\n#", at + 1)) {
      ++directives;
    }
    const std::string context = "source " + std::to_string(n) + ", options " +
                                testing::PrintToString(header.options) + ":\n" + header.text;

    TempDir dir;
    auto started = std::chrono::steady_clock::now();
    GccReading by_gcc = read_by_gcc(dir, header, maker.declarations());
    gcc_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(by_gcc.compiled, !header.broken) << by_gcc.messages << context;

    for (size_t buffer : {size_t{7}, LineReader::DEFAULT_BUFFER_SIZE}) {
      OurReading by_us = read_by_us(header, buffer);
      EXPECT_EQ(by_us.failed, !by_gcc.compiled) << by_us.problem << "\n" << context;
      if (!by_gcc.compiled) {
        EXPECT_LE(by_us.error_line, by_gcc.first_error_line) << by_us.problem << "\n" << context;
        EXPECT_GE(last_line_joined(header.text, by_us.error_line), by_gcc.first_error_line)
            << by_us.problem << "\n"
            << by_gcc.messages << context;
      } else {
        EXPECT_EQ(by_us.songs, by_gcc.songs) << "buffer " << buffer << ", " << context;
      }
    }

    // End to end: the built songlib, with the same options.
    dir.write("data/songs.h", header.text);
    dir.write("data/!flist", "songs.h:*\n");
    std::vector<std::string> args = {"pack", "--c-strings", "-o", "songlib.dat"};
    args.insert(args.end(), header.options.begin(), header.options.end());
    started = std::chrono::steady_clock::now();
    RunResult packed = run_tool(SONGLIB_BINARY, dir.path(), {args, nullptr, ""});
    pack_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const bool packs_songs = by_gcc.compiled && !by_gcc.songs.empty();
    EXPECT_EQ(packed.exit_status, packs_songs ? 0 : 1) << packed.err << context;
    EXPECT_EQ(songs_in_library(dir.read("songlib.dat")),
              packs_songs ? by_gcc.songs : Songs{"songs.h:* "})
        << packed.err << context;

    if (by_gcc.compiled) {
      ++compiled_sources;
      songs += static_cast<int>(by_gcc.songs.size());
      for (const std::string& song : by_gcc.songs) bytes += (song.size() - song.find(' ') - 1) / 2;
    } else {
      ++broken_sources;
    }
  }
  std::cout << "[ figures  ] " << SOURCES << " headers: " << compiled_sources << " compiled, "
            << broken_sources << " refused by gcc and by the reading, on the same directive; "
            << declarations << " song declarations, " << songs << " of them compiled and packed ("
            << bytes << " bytes), " << directives << " preprocessor lines, " << splices
            << " backslash-newlines; gcc took " << gcc_seconds << " s, songlib pack "
            << pack_seconds << " s\n";
}

}  // namespace
}  // namespace songpack
