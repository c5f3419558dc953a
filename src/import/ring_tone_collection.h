// A collection of ring tones (.txt, .rtttl): one song a line, in the notation of rtttl.h.
// Lines end at LF, CR LF or a CR at the very end; a byte 26 (Ctrl+Z) ends the text, as in
// the song list; a UTF-8 byte order mark at the start is skipped. Blank lines are skipped, and
// so are comment lines: those whose first byte that is no blank is '#' or ';', or that start
// with "//". Blanks around a song are not in it. A file that holds one song is a
// collection of one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "notation/rtttl.h"

namespace songpack {

struct CollectionLine {
  size_t line = 0;    // from 1
  size_t column = 0;  // of the song's first byte, from 1
  std::string text;   // the song as written, without the blanks around it
  bool parsed = false;
  RtttlParse parse;
};

struct Collection {
  /// The song lines, refused ones included, in file order.
  std::vector<CollectionLine> songs;
  size_t comments = 0;
  size_t blank_lines = 0;
  /// One error for each song the parser refuses, at the line and column where it stops.
  std::vector<Diagnostic> messages;
};

/// The song lines of `bytes`, each parsed. `file_name` names the file in the messages.
Collection read_collection(std::string_view file_name, std::string_view bytes);

/// The lines of `bytes` by the rules above, line ends dropped: the first line is line 1.
std::vector<std::string_view> text_lines(std::string_view bytes);

}  // namespace songpack
