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

/// The most bytes a group's name has, so that each voice's header, `GROUP.N.h`, keeps its
/// voice's number in its slot name's 11 bytes (library/voice_groups.h).
constexpr size_t MAX_GROUP_NAME_SIZE = 7;

/// The name of a group of voices for a song called `name`, as header_stem() makes a stem but
/// with no '.' (one would be read as where the voice's number stands), at most
/// MAX_GROUP_NAME_SIZE bytes, ending in no '_' or '-', and never a device's name.
std::string group_stem(std::string_view name);

/// The header of voice `voice` of the group `group`: "duet.1.h".
std::string voice_file_name(const std::string& group, int voice);

/// `stem` with its dots made '_' where its header's slot name would otherwise read as a voice
/// of a group ("op.2" is "op_2"), so that a song of one voice never joins a group by its name;
/// `stem` itself otherwise.
std::string stem_of_no_group(const std::string& stem);

/// Whether `name` is a safe file name by the rules above.
bool is_safe_file_name(std::string_view name);

/// The slot name of a list line, as text: the line lower-cased and cut to 11 bytes.
std::string slot_name(std::string_view list_line);

/// A C identifier for the header's array: the stem's letters, digits and '_', not starting
/// with a digit and no keyword of C or C++.
std::string c_identifier(std::string_view stem);

}  // namespace songpack
