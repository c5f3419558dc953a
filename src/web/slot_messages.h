// Which slot a message is about, so that the page can show it beside that slot: the build's
// messages, by the list line they name, and the lines of `songlib check`, by their slot.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "io/memory_console.h"
#include "pack/build_options.h"

namespace songpack {

/// For each message of a build on `console`, the index of the list line it is about, or
/// nothing when it is about the whole run. A message is about a line when it came while
/// that line was being read and names the line's source or the line itself. `lines` are the
/// list's lines, as the build read them.
std::vector<std::optional<size_t>> message_lines(const MemoryConsole& console,
                                                 const std::vector<std::string>& lines,
                                                 const BuildOptions& options);

/// The slot a line of `songlib check` is about ("<library>: slot N: ..." or
/// "note: slot N: ..."), or nothing.
std::optional<size_t> check_line_slot(const std::string& line, const std::string& library_path);

}  // namespace songpack
