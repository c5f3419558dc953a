// What the tools need of the system they run on: the start of the process, its files, its
// console and where private files may go. Each system has its own implementation
// (platform_posix.cc, platform_win32.cc), which the build picks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "io/console.h"
#include "io/file_system.h"
#include "io/status.h"

namespace songpack {

/// Sets the process up for `program`: the character classification of the user's
/// environment (the name rule depends on it), clean ends on interrupts that remove private
/// files and give the terminal back, running out of memory as such an end, and standard
/// streams that carry bytes as they are.
void start_process(const char* program);

std::unique_ptr<FileSystem> make_file_system();

/// The console of this process; `program` prefixes its messages. With `hold_output`,
/// standard output that goes to a file or to the null device, where nobody watches it
/// arrive, is held and written in one go: before anything goes to standard error, before a
/// key wait, at flush_output(), at the end and on an interrupt, so that what both streams
/// carry comes in the same order. A terminal or a pipe gets each text at once.
std::unique_ptr<Console> make_console(const std::string& program, bool hold_output = false);

/// Reads at most `limit` bytes of the regular file `path` into `*head` and its size into
/// `*size`, without waiting on a FIFO or a device, which are refused as not regular files.
Status read_file_head(const std::string& path, uint64_t limit, std::string* head, uint64_t* size);

/// Whether standard output is a terminal, and its width in columns (0 when not known).
bool output_is_terminal();
int terminal_width();

/// Where a private file may be made when no other folder is at hand.
std::string temporary_folder();

/// The running program's own file, as an absolute path in the host's form; "" where the
/// system cannot tell.
std::string program_path();

}  // namespace songpack
