// The workspace as bytes: its files and what the import said beside each list line. The page
// keeps the snapshot of the last change, so that an engine that stopped (out of memory, say)
// is started anew with the songs it held, their messages with them.
//
//   "songpack workspace 1\n"
//   count(4) then, for each file: path, bytes
//   count(4) then, for each list line with messages: the line, count(4), and each message:
//     severity(1) file line(8) column(8) text rule has-slot(1) slot(8)
// A text is its size(4) then its bytes; numbers are little-endian.
#pragma once

#include <string>
#include <string_view>

#include "web/workspace.h"

namespace songpack {

std::string workspace_snapshot(const Workspace& workspace);

/// Puts the snapshot `bytes` in place of what `*workspace` holds. Returns false, changing
/// nothing, when the bytes are not a whole snapshot.
bool restore_workspace(std::string_view bytes, Workspace* workspace);

}  // namespace songpack
