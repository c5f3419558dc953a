#include "build_driver.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_file.h"
#include "io/line_reader.h"
#include "library_file.h"
#include "scratch_file.h"
#include "song_extraction.h"
#include "text_hash.h"

namespace songpack {
namespace {

constexpr size_t COPY_BLOCK_SIZE = 64 * 1024;
// Messages show this much of a longer list line.
constexpr size_t SHOWN_LINE_BYTES = 64;

enum class Pass { Sizing, Writing };

// A list line as far as it is held, with what tells it from any other line.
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

// What one extraction of a song gave.
struct ExtractedSong {
  ExtractionOutcome outcome = ExtractionOutcome::Extracted;
  Status problem = Status::ok();
  uint64_t size = 0;
  uint64_t hash = 0;
};

// A list line for a message: control bytes escaped, a long one shortened.
std::string shown(const ListLine& line) {
  if (line.length <= SHOWN_LINE_BYTES * 2) return printable(line.bytes);
  return printable(line.bytes.substr(0, SHOWN_LINE_BYTES)) + "... (" + std::to_string(line.length) +
         " bytes)";
}

class LibraryBuild {
 public:
  LibraryBuild(FileSystem& files, Console& console)
      : files_(files), console_(console), scratch_(files, SCRATCH_PATH, MAX_TEXT_SIZE) {}
  int run();

 private:
  bool sizing_pass();
  bool writing_pass();
  bool commit();
  bool read_list_line(LineReader& list, ListLine* line);
  void review_list(const ListLine& first_line);
  bool check_limits(size_t line_number, const ListLine& line, uint64_t text_size);
  std::optional<ExtractedSong> extract(const ListLine& line, Pass pass);
  bool copy_scratch_into(ByteFile& library, uint64_t text_size);
  ByteFile open_library();
  bool stop(const Status& status);
  Status left_as_it_was(const std::string& what) const;
  std::string list_line_label(size_t line_number, const ListLine& line) const;
  void report_warnings(const std::string& source_path, const std::vector<SourceWarning>& warnings);

  FileSystem& files_;
  Console& console_;
  SongDirectory directory_;
  size_t list_line_count_ = 0;
  std::vector<ListLine> list_lines_;  // as the sizing pass read them, for the slots there are
  std::vector<ExtractedSong> sized_;  // the same
  std::unique_ptr<Replacement> library_;
  ScratchFile scratch_;
  bool songs_failed_ = false;  // a song, or the scratch file, had a problem that was said
  size_t songs_warned_ = 0;
};

bool LibraryBuild::stop(const Status& status) {
  console_.report(status.message());
  return false;
}

Status LibraryBuild::left_as_it_was(const std::string& what) const {
  return Status::error(what + "; " + LIBRARY_PATH + " left as it was");
}

std::string LibraryBuild::list_line_label(size_t line_number, const ListLine& line) const {
  return std::string(SONG_LIST_PATH) + ": line " + std::to_string(line_number) + " \"" +
         shown(line) + "\"";
}

ByteFile LibraryBuild::open_library() {
  int error = 0;
  std::unique_ptr<File> file = library_->open(&error);
  if (!file) return ByteFile::failed(LIBRARY_PATH, "cannot open", error);
  return ByteFile(std::move(file), LIBRARY_PATH);
}

// Reads the next list line and prints it. A line longer than a path can be is printed as it
// comes, whole, but held only as far as LIST_LINE_LIMIT.
bool LibraryBuild::read_list_line(LineReader& list, ListLine* line) {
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
        console_.print_text(line->bytes, true);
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
    console_.print_text(out, piece.ends_line);
    if (piece.ends_line) break;
  }
  line->hash = hash.value();
  return list.read_status().is_ok();
}

// A list saved in another encoding than the names it should hold.
void LibraryBuild::review_list(const ListLine& first) {
  const std::string& bytes = first.bytes;
  auto starts = [&](std::string_view prefix) {
    return bytes.compare(0, prefix.size(), prefix) == 0;
  };
  const std::string where = std::string(SONG_LIST_PATH) + ":1: warning: ";
  if (starts("\xEF\xBB\xBF")) {
    console_.report(where +
                    "the song list starts with a UTF-8 byte order mark, which becomes part of "
                    "the first song's name and source; save the list without it");
    return;
  }
  // UTF-16 text of ASCII names has a zero byte at every other place.
  bool every_other_zero = false;
  for (size_t parity : {size_t{0}, size_t{1}}) {
    bool all = bytes.size() >= 2;
    for (size_t i = parity; i < bytes.size() && all; i += 2) all = bytes[i] == '\0';
    every_other_zero = every_other_zero || all;
  }
  if (starts("\xFF\xFE") || starts("\xFE\xFF") || every_other_zero) {
    console_.report(where +
                    "the song list looks like UTF-16 text: its names hold zero bytes and name "
                    "no files; save it as UTF-8 or ASCII");
  }
}

// Extracts one song into the scratch file and measures it. A song whose source cannot be
// read gets an empty text, so that its slot still belongs to its list line. Returns nothing
// when the scratch file fails, which stops the run.
std::optional<ExtractedSong> LibraryBuild::extract(const ListLine& line, Pass pass) {
  LineReader source = line.too_long()
                          ? LineReader::refused(io_error(std::string(SONG_FOLDER) + shown(line),
                                                         "cannot open", ENAMETOOLONG))
                          : LineReader(files_, SONG_FOLDER + line.bytes);
  ExtractedSong song;
  // Warnings are said once, so the source is looked at in the sizing pass only.
  SourceReview review;
  song.outcome =
      extract_song(source, scratch_, &song.problem, pass == Pass::Sizing ? &review : nullptr);
  source.close();
  if (song.outcome == ExtractionOutcome::ScratchFailed) {
    stop(song.problem);
    return std::nullopt;
  }
  song.size = scratch_.text_size();
  song.hash = scratch_.text_hash();
  if (pass == Pass::Sizing) {
    if (song.outcome != ExtractionOutcome::Extracted) {
      songs_failed_ = true;
      // Said once: the writing pass meets the same problem again.
      console_.report(song.problem.message() + "; packed as an empty song");
    } else {
      report_warnings(source.path(), review.finish());
    }
  }
  return song;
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
bool LibraryBuild::check_limits(size_t line_number, const ListLine& line, uint64_t text_size) {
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
  library_ = files_.create_replacement(LIBRARY_PATH, ReplaceOptions{true, true}, &error);
  if (!library_) return stop(io_error(LIBRARY_PATH, "cannot create", error));
  std::string warning = library_->warning();
  if (!warning.empty()) console_.report(std::string(LIBRARY_PATH) + ": warning: " + warning);
  ByteFile library = open_library();
  write_directory(directory_, library);
  if (!library.flush().is_ok()) return stop(library.status());

  bool fits = true;
  ListLine line;
  while (!list.at_end()) {
    if (!read_list_line(list, &line)) break;
    if (++list_line_count_ == 1) review_list(line);
    std::optional<ExtractedSong> song = extract(line, Pass::Sizing);
    if (!song) return false;
    // After the first song that does not fit, the offsets no longer mean anything; the
    // rest of the list is still read, to report every song that is too long and the count.
    if (!fits) {
      if (song->size > MAX_TEXT_SIZE) check_limits(list_line_count_, line, song->size);
      continue;
    }
    if (directory_.song_count() == DIRECTORY_SLOTS) {
      fits = false;
      continue;
    }
    fits = check_limits(list_line_count_, line, song->size);
    if (!fits) continue;
    directory_.add_song(line.bytes, song->size);
    list_lines_.push_back(line);
    sized_.push_back(*song);
  }
  if (!list.read_status().is_ok()) return stop(list.read_status());
  Status closed = close_all_files();
  if (!closed.is_ok()) return stop(closed);
  if (list_line_count_ > DIRECTORY_SLOTS) {
    console_.report(std::string(SONG_LIST_PATH) + ": " + std::to_string(list_line_count_) +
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
      return stop(Status::error(std::string(SCRATCH_PATH) + ": cut short while copying it"));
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
      left_as_it_was(std::string(SONG_LIST_PATH) + ": changed while songpack was running");
  size_t slot = 0;
  ListLine line;
  while (!list.at_end()) {
    if (!read_list_line(list, &line)) break;
    if (slot >= list_lines_.size() || line != list_lines_[slot]) return stop(list_changed);
    std::optional<ExtractedSong> song = extract(line, Pass::Writing);
    if (!song) return false;
    const ExtractedSong& sized = sized_[slot];
    // A song that fails only now would not match its slot: say what went wrong.
    if (song->outcome != sized.outcome && song->outcome != ExtractionOutcome::Extracted) {
      return stop(left_as_it_was(song->problem.message()));
    }
    // Both passes must see the same text, or the directory would not match the data.
    if (song->outcome != sized.outcome || song->size != sized.size || song->hash != sized.hash) {
      return stop(left_as_it_was(printable(SONG_FOLDER + line.bytes) +
                                 ": changed while songpack was running"));
    }
    if (!copy_scratch_into(library, song->size)) return false;
    ++slot;
  }
  if (!list.read_status().is_ok()) return stop(list.read_status());
  if (slot != list_lines_.size()) return stop(list_changed);
  Status closed = close_all_files();
  if (!closed.is_ok()) return stop(closed);
  return true;
}

// The library goes in place first; the scratch file after it, holding the last text. A
// scratch file that cannot be kept leaves the library done, but is said.
bool LibraryBuild::commit() {
  if (int error = library_->commit()) return stop(io_error(LIBRARY_PATH, "cannot replace", error));
  Status kept = scratch_.keep();
  if (!kept.is_ok()) {
    console_.report(kept.message());
    songs_failed_ = true;
  }
  return true;
}

int LibraryBuild::run() {
  bool built = sizing_pass() && writing_pass() && commit();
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
                    std::to_string(list_line_count_) + " songs may not be what you meant");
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
