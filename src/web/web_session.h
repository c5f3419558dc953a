// What the page does with the songs it holds, each through the tools' own engine: packing
// them as songpack does, checking the library as `songlib check --rtttl --portable` does, its C
// header as `songlib header --progmem` writes it, and a song as `songlib render` plays it. Every
// message is the tools' own, placed beside the slot it is about.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "library/library_check.h"
#include "pack/build_options.h"
#include "web/workspace.h"

namespace songpack {

/// A slot of the library, or the list line that would fill it.
struct SlotState {
  size_t slot = 0;
  std::string list_line;
  std::string source_path;
  std::string name;  // as the name rule makes it of the list line
  /// What the library holds for the slot, when it was written.
  bool packed = false;
  DirectoryEntry entry;
  std::string text;
  std::vector<std::string> build_messages;   // songpack's, about this slot's line
  std::vector<std::string> check_messages;   // songlib check's, about this slot
  std::vector<std::string> import_messages;  // songlib import's, about the song it wrote
};

struct SessionState {
  int build_status = EXIT_OK;
  std::vector<std::string> build_messages;  // songpack's about the whole run
  /// The library, when the build wrote one.
  std::optional<std::string> library;
  LibraryCheck check;
  int check_status = 0;
  std::vector<std::string> check_messages;  // songlib check's about the whole library
  std::vector<SlotState> slots;
};

class WebSession {
 public:
  WebSession();

  Workspace& workspace() { return workspace_; }

  /// Packs the workspace as songpack does in its folder, and checks what it wrote.
  const SessionState& refresh();
  /// The state of the last refresh().
  const SessionState& state() const { return state_; }

  /// Runs `songlib` with `args` in the workspace's folder. Returns its exit status; what it
  /// printed is in `*out` and `*err`.
  int run_songlib_here(const std::vector<std::string>& args, std::string* out, std::string* err);

  /// The library's C header, as `songlib header --progmem` writes it, into `*text`; or false
  /// with songlib's message in `*problem`.
  bool c_header(std::string* text, std::string* problem);
  /// A WAV of the song in `slot`, as `songlib render` writes it, into `*wav`; or false with
  /// songlib's message in `*problem`.
  bool render(size_t slot, std::string* wav, std::string* problem);

  /// The options the page packs with: songpack's, but for the key wait.
  const BuildOptions& options() const { return options_; }

 private:
  void check_library_written();

  Workspace workspace_;
  BuildOptions options_;
  SessionState state_;
};

}  // namespace songpack
