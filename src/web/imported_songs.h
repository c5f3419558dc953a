// The songs the page imports as `songlib import` does: a ring tone collection or a MIDI file
// made into headers in the portable form (song_import.h), planned against the library's
// limits with the songs the workspace lists (import_plan.h), then each header put in the data
// folder and listed. What the import says about a song is kept beside its list line, to show
// beside its slot; what it says about no song written comes back for the intake's report.
#pragma once

#include <string>
#include <vector>

#include "web/incoming_file.h"
#include "web/workspace.h"

namespace songpack {

/// Imports `file` into `workspace`: nothing of it when the plan fails. Returns the messages
/// about no song written, each as songlib says it, then a line of what was listed; `*listed`
/// counts the list lines added.
std::vector<IntakeMessage> import_into(Workspace& workspace, const IncomingFile& file,
                                       size_t* listed);

}  // namespace songpack
