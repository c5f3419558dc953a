// A run whose outputs would overwrite what it reads, or each other, is refused before
// anything is written: a library named as its own list or source, tmp.txt listed as a song,
// a depfile named as the library. Files are told apart as the system knows them, by device
// and inode (a name through a link, or ../, is the same file), and files that do not exist
// yet by the folder they would be made in and their name there.
#pragma once

#include "pack/build_context.h"

namespace songpack {

/// Before the sizing pass: the outputs against the song list and against each other.
/// Returns false when the run stops; what stopped it has been said.
bool outputs_apart_from_list(BuildContext& build);

/// After the sizing pass: the outputs against every source it read. Returns false when the
/// run stops; what stopped it has been said.
bool outputs_apart_from_sources(BuildContext& build);

}  // namespace songpack
