// No command writes over the library it reads: an output file (-o), or standard output
// where the command writes there (a header, a song's text, a WAV), that is the library by any
// name is refused before anything is written, by the rule pack follows (io/overwrite_check.h).
#pragma once

#include <string>

#include "cli/command_context.h"

namespace songpack {

/// Fails, saying why, when writing `output` ("-" for standard output) would overwrite the
/// library `library_path`; `what` names the output ("the MIDI file"). Returns SONGLIB_OK
/// otherwise.
int refuse_output_over_library(CommandContext& context, const std::string& output,
                               const std::string& library_path, const char* what);

}  // namespace songpack
