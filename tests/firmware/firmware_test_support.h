// Helpers of the firmware tests: a text read whole through the notation core, and a song
// library built in memory by the tools' own directory code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "songlib_notation.h"

namespace songpack {

/// All that the notation core made of a text.
struct NotationRead {
  songlib_notation_step end = SONGLIB_NOTATION_FAILED;  // END or FAILED
  songlib_notation_header header{};
  songlib_notation_error error{};
  std::string message;  // of the error, when failed
  uint32_t first_blank = SONGLIB_NOTATION_NONE;
  std::vector<songlib_note> notes;
  uint64_t total_us = 0;          // the time after the last note given
  size_t pulls = 0;               // calls of the byte function, the one that gave -1 included
  bool pulled_after_end = false;  // or a position asked out of order
};

/// Reads `text` from memory, note by note, to its end or its first error.
NotationRead read_notation(std::string_view text);

/// A library file's bytes, as songpack writes them, holding these (name, text) songs.
std::string library_of(const std::vector<std::pair<std::string, std::string>>& songs);

}  // namespace songpack
