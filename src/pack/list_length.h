// The song list's length, checked before any source is opened: a list of more lines than a
// library has slots is refused at once, with the count, rather than after every source it
// names has been read and said to be missing.
#pragma once

#include <cstdint>

#include "io/line_reader.h"
#include "pack/build_context.h"

namespace songpack {

/// The lines of `list` from where it stands, as the build reads them: every line is a song,
/// an empty one too; the last counts whether or not an LF ends it; nothing after a Ctrl+Z.
/// Returns false when reading failed on the way; `*lines` then counts the lines before.
bool count_list_lines(LineReader& list, uint64_t* lines);

/// Counts the lines of the song list `list`, just opened, and goes back to its start. More
/// lines than the slots stop the run: its lines are printed as the sizing pass prints them,
/// the refusal is said, with the count, and true is returned only for a list within them. A list
/// that cannot be read to its end is left to the passes, which meet and say the failure where they
/// always did.
bool check_list_length(BuildContext& build, LineReader& list);

}  // namespace songpack
