// The songs of one list line, in one pass: its source read by the marker-line rule or as C
// strings, into the scratch file, with what went wrong or looks wrong. A source that cannot
// be read gives one empty song, so that its slot still belongs to its list line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pack/build_context.h"
#include "pack/line_songs.h"
#include "songlist/list_lines.h"

namespace songpack {

/// Reads the songs of `line`, list line `line_number` (from 1), into the scratch file and
/// measures them. In the sizing pass it also notes the source for the depfile and says what
/// went wrong or looks wrong, once. Returns nothing when the scratch file fails, which stops
/// the run: that is said too.
std::optional<LineSongs> read_line_songs(BuildContext& build, const ListLine& line,
                                         size_t line_number, Pass pass);

}  // namespace songpack
