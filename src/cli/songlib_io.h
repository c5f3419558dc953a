// What songlib's commands run with: the files, the streams and the terminal that main()
// supplies, and how a command ends.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "io/console.h"
#include "io/file_system.h"
#include "io/status.h"

namespace songpack {

enum SonglibExit { SONGLIB_OK = 0, SONGLIB_FAILED = 1, SONGLIB_USAGE = 2 };

/// Reads at most `limit` bytes of `path` into `*head` and its size into `*size`. The failure
/// names the file.
using LibraryLoader = std::function<Status(const std::string& path, uint64_t limit,
                                           std::string* head, uint64_t* size)>;

/// The files and console of the commands that write: pack, render, import and export.
struct WritingIo {
  FileSystem& files;
  Console& console;
  /// Whether standard output is a terminal, where a library or a sound must not go.
  bool output_is_terminal = false;
  /// Where private files are made for a library that goes to standard output.
  std::string temporary_folder = "/tmp";
};

struct SonglibIo {
  LibraryLoader load;
  std::ostream& out;
  std::ostream& err;
  /// Columns of the terminal on standard output, or 0 when it is not a terminal.
  int terminal_width = 0;
  /// The files and console that pack and render write with; null where they are not offered.
  WritingIo* writing = nullptr;
};

}  // namespace songpack
