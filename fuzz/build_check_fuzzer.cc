// The writer and the checker agree: for any song list and song sources, every library that
// the build writes passes the check with no broken rule.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/file_system.h"
#include "library/library_check.h"
#include "pack/build_driver.h"
#include "support/fake_file_system.h"

namespace {

// The input is the list, then the source of each list line in turn, separated by this.
const std::string SEPARATOR("\x00\xff", 2);

std::vector<std::string> split(const std::string& input) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = input.find(SEPARATOR); at != std::string::npos;
       at = input.find(SEPARATOR, start)) {
    parts.push_back(input.substr(start, at - start));
    start = at + SEPARATOR.size();
  }
  parts.push_back(input.substr(start));
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = split(std::string(reinterpret_cast<const char*>(data), size));
  songpack::FakeFileSystem fs;
  fs.create(songpack::SONG_LIST_PATH, parts[0]);
  // Each source goes under the name its list line opens.
  size_t part = 1;
  size_t start = 0;
  while (part < parts.size() && start <= parts[0].size()) {
    size_t end = parts[0].find('\n', start);
    if (end == std::string::npos) end = parts[0].size();
    std::string line = parts[0].substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    fs.create(songpack::host_path(songpack::SONG_FOLDER + line), parts[part++]);
    start = end + 1;
  }
  songpack::FakeConsole console;
  songpack::build_library(fs, console);
  // Only a library that the build wrote: a source may lie where it goes ("../songlib.dat").
  const std::string library_path = songpack::LIBRARY_PATH;
  bool written = false;
  for (const std::string& commit : fs.commits_) {
    written = written || commit == library_path || commit == library_path + " (durable)";
  }
  if (!written) return 0;  // refused: nothing was written
  const std::string& library = fs.contents(songpack::LIBRARY_PATH);
  songpack::LibraryCheck check = songpack::check_library({library, library.size()});
  if (!check.sound()) abort();
  return 0;
}
