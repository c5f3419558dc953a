// Names for the headers an import writes: a file name any system takes, the slot name the
// packer makes of it (library_file.h's name rule) and the C identifier inside.
//
// A safe file name has only ASCII letters, digits, '_', '-' and '.'; no path separator, no
// leading dot, is never empty, never a name Windows keeps for a device (CON, PRN, AUX, NUL,
// COM0 to COM9, LPT0 to LPT9, with any extension), never ends in a dot, and is at most
// MAX_FILE_NAME_SIZE bytes with its ".h". Letters become lower case, as the slot name is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace songpack {

constexpr size_t MAX_FILE_NAME_SIZE = 48;
constexpr std::string_view HEADER_SUFFIX = ".h";

/// The stem of a safe file name for a song called `name`: Latin letters with accents lose
/// them, blanks and other bytes become '_', runs of them one; "song" when nothing is left.
/// Without the ".h", and short enough to take it and a "-NN" suffix.
std::string header_stem(std::string_view name);

/// Whether `name` is a safe file name by the rules above.
bool is_safe_file_name(std::string_view name);

/// The slot name of a list line, as text: the line lower-cased and cut to 11 bytes.
std::string slot_name(std::string_view list_line);

/// A C identifier for the header's array: the stem's letters, digits and '_', not starting
/// with a digit and no keyword of C or C++.
std::string c_identifier(std::string_view stem);

}  // namespace songpack
