#include "import/song_header.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "import/song_text.h"
#include "io/status.h"

namespace songpack {
namespace {

// The quotes that surround a piece of the text on its line.
constexpr size_t QUOTES = 2;

// A comment line of at most HEADER_LINE_SIZE bytes that the packer cannot take for the
// marker line and that neither a backslash nor a trigraph can join to the next line.
std::string comment_line(std::string_view text, std::string_view origin) {
  std::string name(text.substr(0, text.find(':')));
  std::string line = "// " + printable(name) + ": imported from " + printable(origin);
  for (char& c : line) {
    if (c == '\\') c = '/';
  }
  for (size_t at = line.find("??"); at != std::string::npos; at = line.find("??", at)) {
    line.insert(at + 1, " ");  // no trigraph, "??/" least of all
  }
  for (size_t at = line.find("PROGMEM"); at != std::string::npos; at = line.find("PROGMEM")) {
    line.replace(at, 7, "progmem");
  }
  return cut_name(line, HEADER_LINE_SIZE);
}

// The text in pieces: the name and settings first, then runs of notes broken after a comma,
// or anywhere in a run too long for one line.
std::vector<std::string_view> pieces(std::string_view text) {
  const size_t width = HEADER_LINE_SIZE - QUOTES - 1;  // and the final ';'
  std::vector<std::string_view> lines;
  size_t first = text.find(':');
  first = first == std::string_view::npos ? std::string_view::npos : text.find(':', first + 1);
  if (first != std::string_view::npos && first + 1 <= width) {
    lines.push_back(text.substr(0, first + 1));
    text.remove_prefix(first + 1);
  }
  while (!text.empty()) {
    if (text.size() <= width) {
      lines.push_back(text);
      break;
    }
    size_t cut = text.rfind(',', width - 1);
    cut = cut == std::string_view::npos ? width : cut + 1;
    lines.push_back(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  return lines;
}

}  // namespace

std::optional<size_t> header_unsafe_byte(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == ';' || c == '\\' || (c < 0x20 && c != '\t') || c == 0x7F) return i;
    if (c == '?' && i + 1 < text.size() && text[i + 1] == '?') return i;
  }
  return std::nullopt;
}

std::string name_without_code(std::string_view text) {
  // What songlib check notes as C code in a text; none of the changes makes another.
  static const std::pair<std::string_view, std::string_view> CHANGES[] = {{"PROGMEM", "Progmem"},
                                                                          {"//", "/"},
                                                                          {"/*", "/"},
                                                                          {"{", "("},
                                                                          {"}", ")"},
                                                                          {"#include", "include"},
                                                                          {"#define", "define"},
                                                                          {"#endif", "endif"},
                                                                          {"const ", "Const "}};
  const size_t end = text.find(':');
  if (end == std::string_view::npos) return std::string(text);  // no name: kept as written
  std::string name(text.substr(0, end));
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [from, to] : CHANGES) {
      for (size_t at = name.find(from); at != std::string::npos; at = name.find(from, at)) {
        name.replace(at, from.size(), to);
        changed = true;
      }
    }
  }
  return name + std::string(text.substr(end));
}

std::string song_header(std::string_view text, std::string_view identifier,
                        std::string_view origin) {
  assert(!header_unsafe_byte(text));
  std::string header = comment_line(text, origin) + "\n#include <avr/pgmspace.h>\n\n";
  header += "const char " + std::string(identifier) + "[] PROGMEM =\n";
  std::vector<std::string_view> lines = pieces(text);
  if (lines.empty()) lines.push_back("");
  for (size_t i = 0; i < lines.size(); ++i) {
    header += "\"" + std::string(lines[i]) + (i + 1 < lines.size() ? "\"\n" : "\";\n");
  }
  header.shrink_to_fit();  // every header of an import is held until they are written
  return header;
}

}  // namespace songpack
