// What a terminal is shown of the tool's output: text must not be able to drive it.
#pragma once

#include <string>
#include <string_view>

namespace songpack {

/// Returns `bytes` as they may reach a terminal. Bell (7), backspace (8), tab (9), LF (10)
/// and CR (13) pass, as do printable ASCII and bytes 128 to 255; every other control byte
/// and DEL become caret notation (ESC is "^[", DEL "^?"), and a C1 control in UTF-8
/// (C2 80 to C2 9F) becomes "M-" and the caret form of its low seven bits ("M-^[").
std::string terminal_safe(std::string_view bytes);

}  // namespace songpack
