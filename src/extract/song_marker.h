// The marker a song source's song follows: the text of a song starts on the line after the
// first line that holds it.
#pragma once

#include <string_view>

namespace songpack {

constexpr std::string_view SONG_MARKER = "PROGMEM";

}  // namespace songpack
