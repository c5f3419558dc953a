// A warning about a line of a song source: the text packed from it is probably not the song
// that was meant. Said in the compilers' form, "path:LINE: warning: message".
#pragma once

#include <cstdint>
#include <string>

namespace songpack {

struct SourceWarning {
  uint64_t line = 0;    // the source line the warning is about, from 1
  std::string message;  // "what happened; what to do"
};

}  // namespace songpack
