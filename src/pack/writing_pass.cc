#include "pack/writing_pass.h"

#include <algorithm>
#include <optional>

#include "io/line_reader.h"
#include "io/open_files.h"
#include "pack/library_texts.h"
#include "pack/song_reading.h"

namespace songpack {
namespace {

bool same_texts(const std::vector<ScratchFile::Text>& a, const std::vector<ScratchFile::Text>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const ScratchFile::Text& x, const ScratchFile::Text& y) {
                      return x.size == y.size && x.hash == y.hash;
                    });
}

}  // namespace

bool run_writing_pass(BuildContext& build) {
  const BuildOptions& options = build.options;
  BuildReport& report = build.report;
  LineReader list(build.files, options.list_path);
  if (!list.is_open()) return report.stop(list.open_status());
  ByteFile library = build.open_library();
  write_directory(build.directory, library);
  if (!library.status().is_ok()) return report.stop(library.status());

  const std::string changed = ": changed while " + options.program + " was running";
  const Status list_changed =
      report.left_as_it_was(Status::error_in(options.list_path, changed.substr(2)));
  size_t line_index = 0;
  // Every text must come out as the sizing pass wrote it, which the scratch file holds.
  build.scratch.hold_texts_in_memory();
  LibraryTexts texts(build, library);
  ListLine line;
  while (!list.at_end()) {
    if (!read_list_line(list, build.console, options.show_list_lines, &line)) break;
    if (line_index >= build.list_lines.size() || line != build.list_lines[line_index]) {
      return report.stop(list_changed);
    }
    std::optional<LineSongs> songs = read_line_songs(build, line, line_index + 1, Pass::Writing);
    if (!songs) return false;
    const LineSongs& sized = build.sized[line_index];
    // A song that fails only now would not match its slot: say what went wrong.
    if (songs->outcome != sized.outcome && songs->outcome != ExtractionOutcome::Extracted) {
      return report.stop(report.left_as_it_was(songs->problem), line_index);
    }
    // Nor would one that failed to open or read only before: that failure is the news.
    const bool failed_before = sized.outcome == ExtractionOutcome::SourceNotOpen ||
                               sized.outcome == ExtractionOutcome::SourceUnreadable;
    if (songs->outcome != sized.outcome && failed_before) {
      return report.stop(
          report.left_as_it_was(sized.problem.with(" in the first pass but not in the second")),
          line_index);
    }
    if (songs->outcome != sized.outcome || !same_texts(songs->texts, sized.texts) ||
        songs->names != sized.names) {
      return report.stop(report.left_as_it_was(Status::error_in(options.source_folder + line.bytes,
                                                                changed.substr(2))),
                         line_index);
    }
    for (const ScratchFile::Text& text : songs->texts) {
      if (!texts.copy(text)) return false;
    }
    ++line_index;
  }
  if (!list.read_status().is_ok()) return report.stop(list.read_status());
  if (line_index != build.list_lines.size()) return report.stop(list_changed);
  Status closed = close_all_files();
  if (!closed.is_ok()) return report.stop(closed);
  return true;
}

}  // namespace songpack
