// A library file as every reader of one takes it in: its bytes (as far as a sound library
// can reach) and its check, and the failures its readers share: a library that breaks the
// format, a song that is not there, a text outside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/status.h"
#include "library/library_check.h"

namespace songpack {

/// The library a reader takes when it is given none.
constexpr const char* DEFAULT_LIBRARY = "songlib.dat";

struct OpenedLibrary {
  std::string path;
  std::string head;   // the first LIBRARY_READ_LIMIT bytes
  uint64_t size = 0;  // of the whole file
  LibraryCheck check;

  LibraryBytes bytes() const { return {head, size}; }
};

/// The library `path`, of `size` bytes in all, whose first bytes are `head`, checked.
OpenedLibrary open_library(std::string path, std::string head, uint64_t size);

/// A failure when the library breaks the format; ok otherwise.
Status require_sound(const OpenedLibrary& library);

/// A song of a library: its slot and its text.
struct FoundSong {
  size_t slot = 0;
  std::string_view text;
};

/// The song that `key` names (a slot number, or a name as songpack forms names), into
/// `*song`; a failure when there is no such song or its text lies outside the file.
Status find_song_text(const OpenedLibrary& library, const std::string& key, FoundSong* song);

}  // namespace songpack
