#include "build_driver.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_file.h"
#include "io/line_reader.h"
#include "library_file.h"
#include "song_extraction.h"

namespace songpack {
namespace {

constexpr size_t COPY_BLOCK_SIZE = 64 * 1024;

enum class Pass { Sizing, Writing };

class LibraryBuild {
 public:
  LibraryBuild(FileSystem& files, Console& console)
      : files_(files), console_(console), scratch_(files) {}
  int run();

 private:
  bool sizing_pass();
  bool writing_pass();
  bool check_limits(size_t line_number, const std::string& line, uint64_t text_size);
  std::optional<uint64_t> extract(const std::string& line, Pass pass);
  bool copy_scratch_into(ByteFile& library, uint64_t text_size);
  ByteFile open_library();
  bool stop(const Status& status);
  std::string list_line_label(size_t line_number, const std::string& line) const;
  void report_warnings(const std::string& source_path, const std::vector<SourceWarning>& warnings);

  FileSystem& files_;
  Console& console_;
  SongDirectory directory_;
  std::vector<std::string> list_lines_;  // as the sizing pass read them
  std::unique_ptr<Replacement> library_;
  ScratchFile scratch_;
  bool songs_failed_ = false;
  size_t songs_warned_ = 0;
};

bool LibraryBuild::stop(const Status& status) {
  console_.report(status.message());
  return false;
}

std::string LibraryBuild::list_line_label(size_t line_number, const std::string& line) const {
  return std::string(SONG_LIST_PATH) + ": line " + std::to_string(line_number) + " \"" +
         printable(line) + "\"";
}

ByteFile LibraryBuild::open_library() {
  int error = 0;
  std::unique_ptr<File> file = library_->open(&error);
  if (!file) return ByteFile::failed(LIBRARY_PATH, "cannot open", error);
  return ByteFile(std::move(file), LIBRARY_PATH);
}

// Extracts one song into the scratch file and measures it. A song whose source cannot be
// read gets an empty text, so that its slot still belongs to its list line. Returns nothing
// when the scratch file fails, which stops the run.
std::optional<uint64_t> LibraryBuild::extract(const std::string& line, Pass pass) {
  LineReader source(files_, SONG_FOLDER + line);
  Status problem = Status::ok();
  // Warnings are said once, so the source is looked at in the sizing pass only.
  SourceReview review;
  ExtractionOutcome outcome =
      extract_song(source, scratch_, &problem, pass == Pass::Sizing ? &review : nullptr);
  source.close();
  if (outcome == ExtractionOutcome::ScratchFailed) {
    stop(problem);
    return std::nullopt;
  }
  if (outcome != ExtractionOutcome::Extracted) {
    songs_failed_ = true;
    // Said once: the writing pass meets the same problem again.
    if (pass == Pass::Sizing) console_.report(problem.message() + "; packed as an empty song");
  } else if (pass == Pass::Sizing) {
    report_warnings(source.path(), review.finish());
  }
  return scratch_.text_size();
}

void LibraryBuild::report_warnings(const std::string& source_path,
                                   const std::vector<SourceWarning>& warnings) {
  if (warnings.empty()) return;
  ++songs_warned_;
  for (const SourceWarning& warning : warnings) {
    console_.report(printable(source_path) + ":" + std::to_string(warning.line) +
                    ": warning: " + warning.message);
  }
}

// Reports each way in which the list outgrows the format. Returns false when it does.
bool LibraryBuild::check_limits(size_t line_number, const std::string& line, uint64_t text_size) {
  if (text_size > MAX_TEXT_SIZE) {
    console_.report(list_line_label(line_number, line) + ": song text of " +
                    std::to_string(text_size) + " bytes is too long for a library (at most " +
                    std::to_string(MAX_TEXT_SIZE) + " bytes)");
    return false;
  }
  if (directory_.next_offset() > MAX_OFFSET) {
    console_.report(list_line_label(line_number, line) + ": song text would start at offset " +
                    std::to_string(directory_.next_offset()) + ", past the library's limit of " +
                    std::to_string(MAX_OFFSET));
    return false;
  }
  return true;
}

bool LibraryBuild::sizing_pass() {
  LineReader list(files_, SONG_LIST_PATH);
  if (!list.is_open()) return stop(list.open_status());
  int error = 0;
  library_ = files_.create_replacement(LIBRARY_PATH, &error);
  if (!library_) return stop(io_error(LIBRARY_PATH, "cannot create", error));
  ByteFile library = open_library();
  write_directory(directory_, library);
  if (!library.flush().is_ok()) return stop(library.status());

  bool fits = true;
  std::string line;
  while (!list.at_end()) {
    list.read_line(line);
    list_lines_.push_back(line);
    console_.print_text(line, true);
    std::optional<uint64_t> text_size = extract(line, Pass::Sizing);
    if (!text_size) return false;
    // After the first song that does not fit, the offsets no longer mean anything; the
    // rest of the list is still read, to report every song that is too long and the count.
    if (!fits) {
      if (*text_size > MAX_TEXT_SIZE) check_limits(list_lines_.size(), line, *text_size);
      continue;
    }
    if (directory_.song_count() == DIRECTORY_SLOTS) {
      fits = false;
      continue;
    }
    fits = check_limits(list_lines_.size(), line, *text_size);
    if (fits) directory_.add_song(line, *text_size);
  }
  if (!list.read_status().is_ok()) return stop(list.read_status());
  Status closed = close_all_files();
  if (!closed.is_ok()) return stop(closed);
  if (list_lines_.size() > DIRECTORY_SLOTS) {
    console_.report(std::string(SONG_LIST_PATH) + ": " + std::to_string(list_lines_.size()) +
                    " songs listed, but a library holds at most " +
                    std::to_string(DIRECTORY_SLOTS));
    fits = false;
  }
  if (!fits) console_.report(std::string(LIBRARY_PATH) + " left as it was");
  return fits;
}

// Copies the text in the scratch file, `text_size` bytes, and its zero byte behind what the
// library holds.
bool LibraryBuild::copy_scratch_into(ByteFile& library, uint64_t text_size) {
  scratch_.rewind_text();
  std::string block(static_cast<size_t>(std::min<uint64_t>(text_size, COPY_BLOCK_SIZE)), '\0');
  uint64_t left = text_size;
  while (left > 0) {
    size_t want = left < block.size() ? static_cast<size_t>(left) : block.size();
    size_t got = scratch_.read_text(block.data(), want);
    if (!scratch_.status().is_ok()) return stop(scratch_.status());
    if (got != want) {
      return stop(
          Status::error(std::string(SCRATCH_PATH) + ": changed while songpack was copying it"));
    }
    library.write(block.data(), want);
    left -= want;
  }
  library.write("\0", 1);
  return library.status().is_ok() || stop(library.status());
}

bool LibraryBuild::writing_pass() {
  LineReader list(files_, SONG_LIST_PATH);
  if (!list.is_open()) return stop(list.open_status());
  ByteFile library = open_library();
  write_directory(directory_, library);
  if (!library.status().is_ok()) return stop(library.status());

  const Status list_changed =
      Status::error(std::string(SONG_LIST_PATH) + ": changed while songpack was running; " +
                    LIBRARY_PATH + " left as it was");
  size_t slot = 0;
  std::string line;
  while (!list.at_end()) {
    list.read_line(line);
    console_.print_text(line, true);
    if (slot >= list_lines_.size() || line != list_lines_[slot]) return stop(list_changed);
    std::optional<uint64_t> text_size = extract(line, Pass::Writing);
    if (!text_size) return false;
    // Both passes must see the same text, or the directory would not match the data.
    if (*text_size + 1 != directory_.entry(slot).length) {
      return stop(Status::error(printable(SONG_FOLDER + line) +
                                ": changed while songpack was running; " + LIBRARY_PATH +
                                " left as it was"));
    }
    if (!copy_scratch_into(library, *text_size)) return false;
    ++slot;
  }
  if (!list.read_status().is_ok()) return stop(list.read_status());
  if (slot != list_lines_.size()) return stop(list_changed);
  Status closed = close_all_files();
  if (!closed.is_ok()) return stop(closed);
  if (int error = library_->commit()) return stop(io_error(LIBRARY_PATH, "cannot replace", error));
  return true;
}

int LibraryBuild::run() {
  bool built = sizing_pass() && writing_pass();
  bool output_failed = false;
  if (built) {
    console_.print_text(CLOSING_TEXT, false);
    console_.print_text(LIBRARY_PATH, true);
    output_failed = console_.output_error() != 0;
    if (output_failed) {
      console_.report(
          io_error("standard output", "cannot write", console_.output_error()).message());
    }
  } else {
    close_all_files();
  }
  if (songs_warned_ > 0) {
    console_.report("warning: " + std::to_string(songs_warned_) + " of " +
                    std::to_string(list_lines_.size()) + " songs may not be what you meant");
  }
  if (!built) return EXIT_FAILED;
  console_.wait_for_key();
  return songs_failed_ || output_failed ? EXIT_FAILED : EXIT_OK;
}

}  // namespace

int build_library(FileSystem& files, Console& console) {
  LibraryBuild build(files, console);
  return build.run();
}

}  // namespace songpack
