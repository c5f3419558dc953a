// Where the song list and its sources are, as songpack finds them, and how long a list line
// may be to name a file.
#pragma once

#include <cstddef>

namespace songpack {

constexpr const char* SONG_LIST_PATH = "data/!flist";
/// A song source is this folder followed by its song list line.
constexpr const char* SONG_FOLDER = "data/";

/// A list line longer than this names no file: only this much of it is held.
constexpr size_t LIST_LINE_LIMIT = 4096;

}  // namespace songpack
