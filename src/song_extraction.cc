#include "song_extraction.h"

#include <string>

namespace songpack {
namespace {

constexpr char DOUBLE_QUOTE = 34;
constexpr char SEMICOLON = 59;

ByteFile create_scratch(FileSystem& files) {
  int error = 0;
  std::unique_ptr<File> file = files.create_file(SCRATCH_PATH, &error);
  if (!file) return ByteFile::failed(SCRATCH_PATH, "cannot create", error);
  return ByteFile(std::move(file), SCRATCH_PATH);
}

}  // namespace

bool copy_song_text(LineReader& source, ByteFile& text) {
  if (!source.skip_past_line_containing(SONG_MARKER)) return false;
  std::string kept;
  while (!source.at_end()) {
    LineReader::Piece piece = source.read_piece();
    kept.clear();
    for (char byte : piece.bytes) {
      if (byte != DOUBLE_QUOTE && byte != SEMICOLON) kept += byte;
    }
    text.write(kept);
  }
  return true;
}

Extraction extract_song(LineReader& source, FileSystem& files) {
  Extraction extraction;
  auto fail = [&extraction](ExtractionOutcome outcome, Status problem) {
    extraction.outcome = outcome;
    extraction.problem = std::move(problem);
  };
  // Creating truncates, so the scratch file never keeps the tail of an older text even
  // where the deletion fails; a failed deletion shows as a failed creation.
  int ignored = 0;
  files.delete_file(SCRATCH_PATH, &ignored);
  extraction.scratch = create_scratch(files);
  if (!extraction.scratch.is_open()) {
    fail(ExtractionOutcome::ScratchFailed, extraction.scratch.status());
    return extraction;
  }
  if (!source.is_open()) {
    fail(ExtractionOutcome::SourceNotOpen, source.open_status());
    return extraction;
  }
  bool found = copy_song_text(source, extraction.scratch);
  if (!source.read_status().is_ok()) {
    // Part of a song is worse than none: the song is packed empty, and said so.
    extraction.scratch.close();
    extraction.scratch = create_scratch(files);
    if (extraction.scratch.is_open()) {
      fail(ExtractionOutcome::SourceUnreadable, source.read_status());
    } else {
      fail(ExtractionOutcome::ScratchFailed, extraction.scratch.status());
    }
  } else if (!extraction.scratch.status().is_ok()) {
    fail(ExtractionOutcome::ScratchFailed, extraction.scratch.status());
  } else if (!found) {
    fail(ExtractionOutcome::NoMarker,
         Status::error(printable(source.path()) + ": no line contains \"" +
                       std::string(SONG_MARKER) + "\""));
  }
  return extraction;
}

}  // namespace songpack
