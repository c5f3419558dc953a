// The build driver: the whole run of songpack. It reads the song list "data/!flist" twice:
// the sizing pass extracts every listed song and fills the directory, the writing pass
// writes the directory and extracts every song again to copy its text behind it. The
// library is built in a private file that replaces "songlib.dat" only when all of it has
// been written and synced, so a failed or interrupted run leaves the previous library as it
// was, and concurrent runs each write a whole library.
#pragma once

#include <string_view>

#include "io/console.h"
#include "io/file_system.h"

namespace songpack {

enum ExitStatus { EXIT_OK = 0, EXIT_FAILED = 1 };

constexpr const char* SONG_LIST_PATH = "data/!flist";
/// A song source is this folder followed by its song list line.
constexpr const char* SONG_FOLDER = "data/";
constexpr const char* LIBRARY_PATH = "songlib.dat";
constexpr std::string_view CLOSING_TEXT = "Songs are are packed to ";

/// A list line longer than this names no file: only this much of it is held.
constexpr size_t LIST_LINE_LIMIT = 4096;

/// Builds the library, prints each list line in each pass and the closing line, waits for
/// a key and returns the exit status: EXIT_OK, or EXIT_FAILED after any message.
int build_library(FileSystem& files, Console& console);

}  // namespace songpack
