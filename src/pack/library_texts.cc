#include "pack/library_texts.h"

#include <algorithm>

#include "library/library_check.h"

namespace songpack {
namespace {

constexpr size_t COPY_BLOCK_SIZE = 64 * 1024;

}  // namespace

LibraryTexts::LibraryTexts(BuildContext& build, ByteFile& library)
    : build_(build), library_(library) {}

bool LibraryTexts::copy(const ScratchFile::Text& text) {
  ScratchFile& scratch = build_.scratch;
  std::string_view written;
  if (scratch.written_bytes(text, &written)) {
    // Still at hand as the scratch file got it: no need to read it back.
    library_.write(written);
    library_.write("\0", 1);
    if (!library_.status().is_ok()) return build_.report.stop(library_.status());
    say_packed(text.size);
    return true;
  }
  if (scratch.holds_texts_in_memory()) {
    // A text the same as the sizing pass's fits a library, and so the memory it is held in.
    return build_.report.stop(
        Status::error(printable(build_.options.scratch_path) + ": a text was not held to copy"));
  }
  scratch.rewind_text(text);
  if (block_.size() < std::min<uint64_t>(text.size, COPY_BLOCK_SIZE)) {
    block_.resize(static_cast<size_t>(std::min<uint64_t>(text.size, COPY_BLOCK_SIZE)));
  }
  uint64_t left = text.size;
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, block_.size()));
    const size_t got = scratch.read_text(block_.data(), want);
    if (!scratch.status().is_ok()) return build_.report.stop(scratch.status());
    if (got != want) {
      return build_.report.stop(
          Status::error(printable(build_.options.scratch_path) + ": cut short while copying it"));
    }
    library_.write(block_.data(), want);
    left -= want;
  }
  library_.write("\0", 1);
  if (!library_.status().is_ok()) return build_.report.stop(library_.status());
  say_packed(text.size);
  return true;
}

// With -v: "slot name bytes" for a song as it is packed.
void LibraryTexts::say_packed(uint64_t bytes) {
  const size_t slot = slot_++;
  if (!build_.options.verbose) return;
  std::string name = name_text(build_.directory.entry(slot).name);
  std::string line = std::to_string(slot) + " " + (name.empty() ? "\"\"" : printable(name)) + " " +
                     std::to_string(bytes);
  if (build_.options.library_to_output) {
    build_.console.write_error_line(line);
  } else {
    build_.console.write_output(line + "\n");
  }
}

}  // namespace songpack
