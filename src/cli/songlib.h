// songlib: lists, checks and extracts a song library file, writes C headers of it, renders
// its songs and packs one for builds. Each command has a file of its own (*_command.cc)
// behind one table of commands (command_table.h), from which the usage and the help come;
// main() only supplies the files, the console and the terminal.
#pragma once

#include <string>
#include <vector>

#include "cli/songlib_io.h"

namespace songpack {

/// Runs one songlib command; `args` excludes the program name. Returns a SonglibExit.
int run_songlib(const std::vector<std::string>& args, SonglibIo& io);

}  // namespace songpack
