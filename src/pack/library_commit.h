// The end of a build that wrote its library: the library goes in place (or to standard
// output), then the depfile, then the scratch file, holding the last text. A scratch file
// that cannot be kept leaves the library done, but is said.
#pragma once

#include "pack/build_context.h"

namespace songpack {

/// Returns false when the run stops; what stopped it has been said.
bool commit_library(BuildContext& build);

}  // namespace songpack
