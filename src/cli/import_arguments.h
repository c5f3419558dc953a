// The words of `songlib import`: the files to import, where the headers and the song list
// are, and the import's options (song_import.h, import_plan.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command_context.h"
#include "import/import_plan.h"
#include "import/song_import.h"

namespace songpack {

struct ImportRequest {
  std::vector<std::string> files;
  /// Where the headers go ("" for the working folder), which is where the list lies: its
  /// lines name files beside it.
  std::string folder = "data";
  std::string list_path = "data/!flist";
  ImportOptions import;
  PlanOptions plan;
  /// Go on past an input that fails, and keep the songs the parser refuses as written.
  bool keep = false;
  /// Say what would be done, and write nothing.
  bool dry_run = false;
  /// Wait for another import into the same list to end, rather than refuse.
  bool wait = true;
};

/// Reads the words after "import". Returns nothing to go on, or the status to end with after
/// the help or a usage error was said.
std::optional<int> read_import_arguments(const std::vector<std::string>& args,
                                         CommandContext& context, ImportRequest* request);

/// `folder` and `name` joined by a slash; `name` alone for the working folder.
std::string path_in(const std::string& folder, const std::string& name);

}  // namespace songpack
