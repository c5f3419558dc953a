// The build driver: the whole run of songpack, and of `songlib pack`. It reads the song list
// twice: the sizing pass extracts every listed song and fills the directory, the writing
// pass writes the directory and extracts every song again to copy its text behind it (or,
// reading each source once, kept_texts_writing copies the texts the sizing pass kept). The
// library is built in a private file that replaces the old one only when all of it has been
// written and synced, so a failed or interrupted run leaves the previous library as it was,
// and concurrent runs each write a whole library.
//
// The run's phases each have a unit of their own: sizing_pass, writing_pass, library_commit
// (with depfile), over the state in build_context.h; build_report says what happens.
#pragma once

#include <vector>

#include "diagnostics/diagnostic.h"
#include "io/console.h"
#include "io/file_system.h"
#include "pack/build_options.h"

namespace songpack {

/// Builds the library and returns the exit status: EXIT_OK, or EXIT_FAILED after any
/// message. Every message goes to the console and, when `diagnostics` is given, is also kept
/// there as data, with the list line it is about as its slot.
int build_library(FileSystem& files, Console& console, const BuildOptions& options = {},
                  std::vector<Diagnostic>* diagnostics = nullptr);

}  // namespace songpack
