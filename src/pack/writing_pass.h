// The writing pass: writes the filled directory over the empty one and reads every song of
// the list again, copying each text and its zero byte behind the directory. Both passes must
// see the same list and the same texts, or the directory would not match the data: a
// difference stops the run and leaves the old library.
#pragma once

#include "pack/build_context.h"

namespace songpack {

/// Returns false when the run stops; what stopped it has been said.
bool run_writing_pass(BuildContext& build);

}  // namespace songpack
