#include "songlist/list_lines.h"

#include <algorithm>
#include <string_view>

#include "extract/text_hash.h"
#include "io/status.h"

namespace songpack {
namespace {

// Messages show this much of a longer list line.
constexpr size_t SHOWN_LINE_BYTES = 64;

}  // namespace

std::string shown(const ListLine& line) {
  if (line.length <= SHOWN_LINE_BYTES * 2) return printable(line.bytes);
  return printable(line.bytes.substr(0, SHOWN_LINE_BYTES)) + "... (" + std::to_string(line.length) +
         " bytes)";
}

std::string list_line_place(size_t line_number, const ListLine& line) {
  return "line " + std::to_string(line_number) + " \"" + shown(line) + "\"";
}

bool read_list_line(LineReader& list, Console& console, bool show, ListLine* line) {
  auto print = [&](std::string_view bytes, bool line_break) {
    if (show) console.print_text(bytes, line_break);
  };
  *line = ListLine();
  TextHash hash;
  bool streaming = false;
  std::string held_back;  // a last byte that may begin a two-byte terminal control
  for (;;) {
    LineReader::Piece piece = list.read_piece();
    hash.add(piece.bytes.data(), piece.bytes.size());
    line->length += piece.bytes.size();
    size_t room = LIST_LINE_LIMIT - line->bytes.size();
    line->bytes.append(piece.bytes.substr(0, room));
    if (!streaming && !line->too_long()) {
      if (piece.ends_line) {
        print(line->bytes, true);
        break;
      }
      continue;
    }
    std::string out = held_back;
    if (streaming) {
      out += piece.bytes;
    } else {
      out += line->bytes;
      out += piece.bytes.substr(std::min(room, piece.bytes.size()));
      streaming = true;
    }
    held_back.clear();
    if (!piece.ends_line && !out.empty() && static_cast<unsigned char>(out.back()) == 0xC2) {
      held_back = "\xC2";
      out.pop_back();
    }
    print(out, piece.ends_line);
    if (piece.ends_line) break;
  }
  line->hash = hash.value();
  return list.read_status().is_ok();
}

ListEncoding list_encoding(const std::string& bytes) {
  auto starts = [&](std::string_view prefix) {
    return bytes.compare(0, prefix.size(), prefix) == 0;
  };
  if (starts("\xEF\xBB\xBF")) return ListEncoding::Utf8Mark;
  // UTF-16 text of ASCII names has a zero byte at every other place.
  bool every_other_zero = false;
  for (size_t parity : {size_t{0}, size_t{1}}) {
    bool all = bytes.size() >= 2;
    for (size_t i = parity; i < bytes.size() && all; i += 2) all = bytes[i] == '\0';
    every_other_zero = every_other_zero || all;
  }
  if (starts("\xFF\xFE") || starts("\xFE\xFF") || every_other_zero) return ListEncoding::Utf16;
  return ListEncoding::Plain;
}

std::string list_encoding_problem(const ListLine& first) {
  switch (list_encoding(first.bytes)) {
    case ListEncoding::Utf8Mark:
      return "the song list starts with a UTF-8 byte order mark, which becomes part of the "
             "first song's name and source; save the list without it";
    case ListEncoding::Utf16:
      return "the song list looks like UTF-16 text: its names hold zero bytes and name no "
             "files; save it as UTF-8 or ASCII";
    case ListEncoding::Plain:
      break;
  }
  return "";
}

}  // namespace songpack
