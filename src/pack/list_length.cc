#include "pack/list_length.h"

#include <string>

#include "scan/byte_search.h"
#include "songlist/list_lines.h"

namespace songpack {

bool count_list_lines(LineReader& list, uint64_t* lines) {
  *lines = 0;
  char last = '\n';
  for (std::string_view chunk = list.read_chunk(); !chunk.empty(); chunk = list.read_chunk()) {
    *lines += count_byte(chunk.data(), chunk.data() + chunk.size(), '\n');
    last = chunk.back();
  }
  if (last != '\n') ++*lines;  // a last line that no LF ends
  return list.read_status().is_ok();
}

bool check_list_length(BuildContext& build, LineReader& list) {
  const BuildOptions& options = build.options;
  uint64_t lines = 0;
  const bool counted = count_list_lines(list, &lines);
  if (counted && lines > DIRECTORY_SLOTS) {
    // The lines are shown as the sizing pass shows each line it reads, though no source is
    // opened for them.
    if (options.show_list_lines && list.rewind()) {
      ListLine line;
      while (!list.at_end() && read_list_line(list, build.console, true, &line)) {
      }
    }
    const std::string count = std::to_string(lines);
    const std::string limit = ", but a library holds at most " + std::to_string(DIRECTORY_SLOTS);
    // A line of C strings may give several songs, but each gives at least one.
    build.report.say(
        {Severity::Error, options.list_path, 0, 0,
         count +
             (options.reading == SongReading::CStrings ? " lines listed, each at least one song"
                                                       : " songs listed") +
             limit,
         "library-limits"});
    build.report.say_nothing_written();
    return false;
  }
  if (!list.rewind()) return build.report.stop(list.read_status());
  return true;
}

}  // namespace songpack
