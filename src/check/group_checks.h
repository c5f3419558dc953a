// The check of a library's groups of voices (library/voice_groups.h): a note for a group
// whose voices are not numbered 1 to N, each once; whose voices do not stand in order on
// consecutive slots; or whose voices, read by the notation, differ in tempo or in length,
// so that they do not keep in step or do not end together. Voices the notation cannot read
// are left out of the comparison: `check --rtttl` names them.
#pragma once

#include "library/library_check.h"

namespace songpack {

/// Adds the notes on `check`'s groups, each about the group's first slot.
void check_voice_groups(const LibraryBytes& bytes, LibraryCheck* check);

}  // namespace songpack
