// The sizing pass: makes the library's private file, writes the empty directory into it, and
// reads every song of the list to fill the directory with its name, offset and length. A list
// that outgrows the format (more songs than slots, a text too long, a text past the last
// offset) is reported in full and stops the run before anything is written.
#pragma once

#include "pack/build_context.h"

namespace songpack {

/// Returns false when the run stops; what stopped it has been said.
bool run_sizing_pass(BuildContext& build);

}  // namespace songpack
