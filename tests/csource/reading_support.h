// What the tests of the C source reading share: -D and -U options from their words, and the
// reading's messages as lines to compare.
#pragma once

#include <string>
#include <vector>

#include "csource/line_message.h"
#include "csource/macro_table.h"

namespace songpack {

/// Each of `arguments` ("-DNAME=1", "-UNAME") as the option it gives; a word that gives none
/// fails the test.
std::vector<MacroOption> macro_options(const std::vector<std::string>& arguments);

/// Each message as "LINE: message".
std::vector<std::string> message_lines(const std::vector<LineMessage>& messages);

}  // namespace songpack
