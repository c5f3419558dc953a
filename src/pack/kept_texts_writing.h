// The writing of a library from the texts the sizing pass kept, in place of the writing
// pass, for a build that reads each source once (BuildOptions::read_sources_once): the
// filled directory goes over the empty one, then each text from the scratch file and its
// zero byte, in slot order. Nothing is read again, so nothing can change in between.
#pragma once

#include "pack/build_context.h"

namespace songpack {

/// Returns false when the run stops; what stopped it has been said.
bool write_kept_texts(BuildContext& build);

}  // namespace songpack
