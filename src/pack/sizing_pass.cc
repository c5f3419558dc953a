#include "pack/sizing_pass.h"

#include <optional>

#include "io/line_reader.h"
#include "io/open_files.h"
#include "pack/list_hints.h"
#include "pack/list_length.h"
#include "pack/song_reading.h"

namespace songpack {
namespace {

// Reports each way in which the list outgrows the format. Returns false when it does.
bool check_limits(BuildContext& build, size_t line_number, const ListLine& line,
                  uint64_t text_size) {
  const std::string label = list_line_place(line_number, line);
  auto refuse = [&](const std::string& why) {
    build.report.say({Severity::Error, build.options.list_path, 0, 0, label + ": " + why,
                      "library-limits", line_number - 1});
    return false;
  };
  if (text_size > MAX_TEXT_SIZE) {
    return refuse("song text of " + std::to_string(text_size) +
                  " bytes is too long for a library (at most " + std::to_string(MAX_TEXT_SIZE) +
                  " bytes)");
  }
  if (build.directory.next_offset() > MAX_OFFSET) {
    return refuse("song text would start at offset " +
                  std::to_string(build.directory.next_offset()) + ", past the library's limit of " +
                  std::to_string(MAX_OFFSET));
  }
  return true;
}

// Makes the library's private file and writes the empty directory into it, through
// `*library`, which stays open for the pass.
bool start_library(BuildContext& build, ByteFile* library) {
  const BuildOptions& options = build.options;
  int error = 0;
  // A library for standard output is never put in place: its file only holds it meanwhile.
  const std::string target =
      options.library_to_output ? options.work_folder + "/" + LIBRARY_PATH : options.library_path;
  build.library = build.files.create_replacement(target, ReplaceOptions{true, true}, &error);
  if (!build.library) {
    return build.report.stop(io_error(build.report.library_name(), "cannot create", error));
  }
  std::string warning = build.library->warning();
  if (!warning.empty()) build.report.warn({Severity::Warning, options.library_path, 0, 0, warning});
  *library = build.open_library();
  write_directory(build.directory, *library);
  return library->flush().is_ok() || build.report.stop(library->status());
}

}  // namespace

bool run_sizing_pass(BuildContext& build) {
  const BuildOptions& options = build.options;
  LineReader list(build.files, options.list_path);
  if (!list.is_open()) {
    build.report.stop(list.open_status());
    hint_missing_list(build.files, options.list_path, build.report);
    hint_bundled_examples(build.files, options, build.report);
    return false;
  }
  if (!check_list_length(build, list)) return false;
  ByteFile library;
  if (!start_library(build, &library)) return false;

  bool fits = true;
  size_t line_count = 0;
  ListLine line;
  while (!list.at_end()) {
    if (!read_list_line(list, build.console, options.show_list_lines, &line)) break;
    if (++line_count == 1) review_list_encoding(line, options.list_path, build.report);
    std::optional<LineSongs> songs = read_line_songs(build, line, line_count, Pass::Sizing);
    if (!songs) return false;
    bool line_fits = fits;
    for (size_t i = 0; i < songs->texts.size(); ++i) {
      ++build.songs_listed;
      const uint64_t size = songs->texts[i].size;
      // After the first song that does not fit, the offsets no longer mean anything; the
      // rest of the list is still read, to report every song that is too long and the count.
      if (!fits) {
        if (size > MAX_TEXT_SIZE) check_limits(build, line_count, line, size);
        continue;
      }
      if (build.directory.song_count() == DIRECTORY_SLOTS) {
        fits = false;
        continue;
      }
      fits = check_limits(build, line_count, line, size);
      if (fits) build.directory.add_song(songs->names[i], size);
    }
    if (line_fits && fits) {
      build.list_lines.push_back(line);
      build.sized.push_back(std::move(*songs));
    }
  }
  if (!list.read_status().is_ok()) return build.report.stop(list.read_status());
  if (line_count == 0) say_empty_list(build);
  Status closed = close_all_files();
  if (!closed.is_ok()) return build.report.stop(closed);
  if (build.songs_listed > DIRECTORY_SLOTS) {
    build.report.say({Severity::Error, options.list_path, 0, 0,
                      std::to_string(build.songs_listed) +
                          " songs listed, but a library holds at most " +
                          std::to_string(DIRECTORY_SLOTS),
                      "library-limits"});
    fits = false;
  }
  if (!fits) build.report.say_nothing_written();
  return fits;
}

}  // namespace songpack
