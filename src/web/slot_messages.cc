#include "web/slot_messages.h"

#include <algorithm>
#include <cctype>

#include "io/file_system.h"
#include "io/status.h"
#include "songlist/list_lines.h"

namespace songpack {
namespace {

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// How a build's messages begin when they are about `line`: its source, or its place in
// the list.
std::vector<std::string> line_prefixes(const std::string& line, size_t index,
                                       const BuildOptions& options) {
  ListLine held;
  held.bytes = line.substr(0, LIST_LINE_LIMIT);
  held.length = line.size();
  const std::string program = options.program + ": ";
  return {program + printable(host_path(options.source_folder + line)) + ":",
          program + list_line_label(options.list_path, index + 1, held) + ":"};
}

}  // namespace

std::vector<std::optional<size_t>> message_lines(const MemoryConsole& console,
                                                 const std::vector<std::string>& lines,
                                                 const BuildOptions& options) {
  std::vector<std::optional<size_t>> about;
  const std::string& output = console.output();
  for (const MemoryConsole::ErrorLine& message : console.error_lines()) {
    // Each pass shows each list line as it reads it, on a line of its own.
    const size_t shown = static_cast<size_t>(
        std::count(output.begin(), output.begin() + static_cast<long>(message.output_size), '\n'));
    std::optional<size_t> line;
    if (shown > 0 && !lines.empty()) {
      const size_t index = (shown - 1) % lines.size();
      for (const std::string& prefix : line_prefixes(lines[index], index, options)) {
        if (starts_with(message.text, prefix)) line = index;
      }
    }
    about.push_back(line);
  }
  return about;
}

std::optional<size_t> check_line_slot(const std::string& line, const std::string& library_path) {
  std::string rest;
  for (const std::string& prefix : {printable(library_path) + ": ", std::string("note: ")}) {
    if (starts_with(line, prefix)) rest = line.substr(prefix.size());
  }
  const std::string slot_word = "slot ";
  if (!starts_with(rest, slot_word)) return std::nullopt;
  size_t end = slot_word.size();
  size_t slot = 0;
  while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end]))) {
    slot = slot * 10 + static_cast<size_t>(rest[end++] - '0');
  }
  if (end == slot_word.size() || rest.compare(end, 2, ": ") != 0) return std::nullopt;
  return slot;
}

}  // namespace songpack
