// The lines of the song list as the build reads them: each is printed as it is read, held as
// far as a path can reach, and told from any other line by its length and hash, so that the
// writing pass can see whether the list changed since the sizing pass.
#pragma once

#include <cstdint>
#include <string>

#include "io/console.h"
#include "io/line_reader.h"
#include "songlist/song_list_names.h"

namespace songpack {

/// A list line as far as it is held, with what tells it from any other line.
struct ListLine {
  std::string bytes;  // the first LIST_LINE_LIMIT bytes
  uint64_t length = 0;
  uint64_t hash = 0;

  bool too_long() const { return length > LIST_LINE_LIMIT; }
  bool operator==(const ListLine& other) const {
    return length == other.length && hash == other.hash && bytes == other.bytes;
  }
  bool operator!=(const ListLine& other) const { return !(*this == other); }
};

/// A list line for a message: control bytes escaped, a long one shortened.
std::string shown(const ListLine& line);

/// `line N "line"`, the place of a list line in a message about the list.
std::string list_line_place(size_t line_number, const ListLine& line);

/// Reads the next line of `list` into `*line` and, when `show` is set, prints it on the
/// console as it comes: a line longer than a path can be is printed whole, but held only as
/// far as LIST_LINE_LIMIT. Returns false when reading the list failed.
bool read_list_line(LineReader& list, Console& console, bool show, ListLine* line);

/// What the first line of a list shows of the encoding it was saved in.
enum class ListEncoding {
  Plain,     // bytes as the names are
  Utf8Mark,  // a UTF-8 byte order mark first
  Utf16,
};
ListEncoding list_encoding(const std::string& first_line);

/// What the first line shows of a list saved in another encoding than the names it should
/// hold (a UTF-8 byte order mark, or UTF-16), and what to do; empty when nothing.
std::string list_encoding_problem(const ListLine& first);

}  // namespace songpack
