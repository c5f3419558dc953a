// A library file as the commands that read one take it in (library/opened_library.h), read
// through the command's own files, and the messages they share about it.
#pragma once

#include <optional>
#include <string>

#include "cli/command_context.h"
#include "library/opened_library.h"

namespace songpack {

using LoadedLibrary = OpenedLibrary;

/// Reads and checks `path`. Returns false after saying why it could not be read.
bool load_library(CommandContext& context, const std::string& path, LoadedLibrary* library);

/// Fails, saying so, when the library breaks the format; returns SONGLIB_OK otherwise.
int require_sound(CommandContext& context, const LoadedLibrary& library);

/// The song that `key` names; says why and returns nothing when there is none.
std::optional<FoundSong> find_song_text(CommandContext& context, const LoadedLibrary& library,
                                        const std::string& key);

/// Prints the check's notes, "note: slot N: what", on standard output.
void print_notes(CommandContext& context, const LoadedLibrary& library);

}  // namespace songpack
