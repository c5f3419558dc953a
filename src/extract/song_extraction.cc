#include "extract/song_extraction.h"

#include <string>

#include "scan/byte_search.h"

namespace songpack {
namespace {

constexpr char DOUBLE_QUOTE = 34;
constexpr char SEMICOLON = 59;

}  // namespace

bool copy_song_text(LineReader& source, TextSink& text, SourceReview* review) {
  if (!source.skip_past_line_containing(SONG_MARKER, review)) return false;
  while (!source.at_end()) {
    LineReader::Piece read = source.read_piece();
    if (review != nullptr) review->song_piece(read.bytes, read.ends_line);
    // Runs between dropped bytes go out whole.
    const char* run = read.bytes.data();
    const char* end = run + read.bytes.size();
    for (;;) {
      const char* dropped = find_any_of(run, end, DOUBLE_QUOTE, SEMICOLON, DOUBLE_QUOTE, SEMICOLON);
      text.write(run, static_cast<size_t>(dropped - run));
      if (dropped == end) break;
      run = dropped + 1;
    }
  }
  return true;
}

ExtractionOutcome extract_song(LineReader& source, ScratchFile& scratch, Status* problem,
                               SourceReview* review) {
  *problem = scratch.start_text();
  if (!problem->is_ok()) return ExtractionOutcome::ScratchFailed;
  ExtractionOutcome outcome = ExtractionOutcome::Extracted;
  if (!source.is_open()) {
    outcome = ExtractionOutcome::SourceNotOpen;
    *problem = source.open_status();
  } else if (!copy_song_text(source, scratch, review)) {
    outcome = ExtractionOutcome::NoMarker;
    *problem = Status::error(printable(source.path()) + ": no line contains \"" +
                             std::string(SONG_MARKER) + "\"");
  }
  if (!source.read_status().is_ok()) {
    // Part of a song is worse than none: the song is packed empty, and said so.
    outcome = ExtractionOutcome::SourceUnreadable;
    *problem = source.read_status();
    scratch.start_text();
  }
  Status finished = scratch.finish_text();
  if (!finished.is_ok()) {
    *problem = finished;
    return ExtractionOutcome::ScratchFailed;
  }
  return outcome;
}

}  // namespace songpack
