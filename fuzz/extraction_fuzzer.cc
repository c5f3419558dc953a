// The extraction against the model: the same song text for any source bytes, whether the
// reader's buffer holds the source in one piece or in many, and whether the marker is found
// by the reader's own search (the writing pass) or by the review's (the sizing pass).
#include <cstdint>
#include <cstdlib>

#include "extract/song_extraction.h"
#include "io/line_reader.h"
#include "reference_model.h"
#include "support/fake_file_system.h"

namespace {

std::string extract(const std::string& source, size_t buffer_size, size_t max_read, bool review,
                    songpack::ExtractionOutcome* outcome) {
  songpack::FakeFileSystem fs;
  fs.create("song.h", source);
  fs.max_read_size_ = max_read;
  songpack::LineReader reader(fs, "song.h", buffer_size);
  songpack::ScratchFile scratch(fs, songpack::SCRATCH_PATH, uint64_t{1} << 32);
  songpack::Status problem = songpack::Status::ok();
  songpack::SourceReview source_review;
  *outcome = songpack::extract_song(reader, scratch, &problem, review ? &source_review : nullptr);
  if (review) source_review.finish();
  if (!scratch.keep().is_ok()) abort();
  if (scratch.text_size() != fs.contents(songpack::SCRATCH_PATH).size()) abort();
  return fs.contents(songpack::SCRATCH_PATH);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t buffer_size = songpack::LineReader::MIN_BUFFER_SIZE + data[0] % 64;
  size_t max_read = data[1] % 8;
  std::string source(reinterpret_cast<const char*>(data) + 2, size - 2);
  bool found = false;
  std::string expected = songpack::model_song_text(source, &found);
  songpack::ExtractionOutcome want =
      found ? songpack::ExtractionOutcome::Extracted : songpack::ExtractionOutcome::NoMarker;

  for (size_t buffer : {buffer_size, songpack::LineReader::DEFAULT_BUFFER_SIZE}) {
    for (bool review : {false, true}) {
      songpack::ExtractionOutcome outcome;
      if (extract(source, buffer, max_read, review, &outcome) != expected) abort();
      if (outcome != want) abort();
    }
  }
  return 0;
}
