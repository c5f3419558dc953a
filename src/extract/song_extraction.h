// Song source extraction. A song source is a text file, usually a C header, in which the
// song follows the first line that contains "PROGMEM", as quoted text that may span several
// lines:
//
//   // Minuet in G
//   const char minuet[] PROGMEM =
//     "minuet:d=4,o=5,b=120:"
//     "d,8g4,8a4,8b4,8c,d,g4,g4;";
//
// The song text is every line after the marker line, joined without line breaks, with every
// double quote (34) and semicolon (59) removed; every other byte is kept as it is.
#pragma once

#include <string_view>

#include "extract/scratch_file.h"
#include "extract/song_marker.h"
#include "extract/source_review.h"
#include "io/file_system.h"
#include "io/line_reader.h"
#include "io/status.h"

namespace songpack {

enum class ExtractionOutcome {
  Extracted,         // the scratch file holds the song text
  SourceNotOpen,     // the source could not be opened: the song text is empty
  NoMarker,          // no line of the source contains the marker: the song text is empty
  SourceUnreadable,  // reading the source failed: the song text is empty
  ScratchFailed,     // the scratch file could not be created or written
};

/// Fills the scratch file with the song text of `source`, which the caller opened and closes
/// afterwards: afterwards the scratch file holds exactly that text. `*problem` tells what
/// went wrong for every outcome but Extracted. A review, when given, sees the whole source
/// on the way.
ExtractionOutcome extract_song(LineReader& source, ScratchFile& scratch, Status* problem,
                               SourceReview* review = nullptr);

/// Writes the song text of `source`'s remaining bytes after the marker line to `text`.
/// Returns false when no line contains the marker.
bool copy_song_text(LineReader& source, TextSink& text, SourceReview* review = nullptr);

}  // namespace songpack
