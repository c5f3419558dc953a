// A collection of ring tones (.txt, .rtttl): one song a line, in the notation of rtttl.h.
// Lines end at LF, CR LF or a CR at the very end; a byte 26 (Ctrl+Z) ends the text, as in
// the song list; a UTF-8 byte order mark at the start is skipped. Blank lines are skipped, and
// so are comment lines: those whose first byte that is no blank is '#' or ';', or that start
// with "//". Blanks around a song are not in it. A file that holds one song is a
// collection of one.
//
// A song broken over several lines is read as one: a line with no ':' whose pieces between
// commas are all notes goes on the song before it, joined with the ',' (or, after settings
// with no notes, the ':') that the break left out, and the join is told. Each song is then
// read as ring_tone_repair.h reads it, and refused only where no reading is sure.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "import/ring_tone_repair.h"

namespace songpack {

/// Where the bytes of a song's text from `offset` on stand in the file.
struct TextPiece {
  size_t offset = 0;
  size_t line = 0;    // from 1
  size_t column = 0;  // from 1
};

struct CollectionLine {
  size_t line = 0;    // of its first line, from 1
  size_t column = 0;  // of the song's first byte, from 1
  /// The song as written, its lines joined, without the blanks around it: the bytes given to
  /// read_collection() where it stands on one line, so that the text is held once.
  std::string_view text;
  /// Of a song written on several lines: its lines joined, which `text` shows, and one piece
  /// for each line. None for a song of one line, whose text starts at `line` and `column`.
  std::shared_ptr<std::string> joined;
  std::vector<TextPiece> pieces;
  bool parsed = false;  // read surely: `repair` holds the song
  RepairedSong repair;
  /// The song's lines after its first, each told where it joins.
  std::vector<Diagnostic> joins;

  /// The line and column of byte `position` of `text`.
  std::pair<size_t, size_t> place(size_t position) const;
};

struct Collection {
  /// The song lines, refused ones included, in file order.
  std::vector<CollectionLine> songs;
  size_t comments = 0;
  size_t blank_lines = 0;
  /// One error for each song refused, at the line and column where no reading is sure.
  std::vector<Diagnostic> messages;
};

/// The songs of `bytes`, each read and repaired as `options` ask. `file_name` names the file
/// in the messages. The songs' texts stand in `bytes`, which must outlive the collection.
Collection read_collection(std::string_view file_name, std::string_view bytes,
                           const RepairOptions& options = {});

/// The lines of `bytes` by the rules above, line ends dropped: the first line is line 1.
std::vector<std::string_view> text_lines(std::string_view bytes);

}  // namespace songpack
