// A warning about a line of a song source: the text packed from it is probably not the song
// that was meant. Said in the compilers' form, "path:LINE: warning: message".
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace songpack {

struct SourceWarning {
  SourceWarning() = default;
  SourceWarning(uint64_t line_in, std::string message_in, std::string rule_in = "")
      : line(line_in), message(std::move(message_in)), rule(std::move(rule_in)) {}

  uint64_t line = 0;    // the source line the warning is about, from 1
  std::string message;  // "what happened; what to do"
  std::string rule;     // a short name of what the warning looks for
};

}  // namespace songpack
