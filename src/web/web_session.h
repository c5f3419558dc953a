// What the page does with the songs it holds, each through the tools' own engine: packing
// them as songpack does, checking the library as `songlib check --rtttl --portable` does, its C
// header as `songlib header --progmem` writes it, and a song as `songlib render` plays it. Every
// message comes as data and is placed beside the slot it is about.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "library/library_check.h"
#include "pack/build_options.h"
#include "render/song_render.h"
#include "web/workspace.h"

namespace songpack {

/// A message as the page shows it: what a tool of the engine said, as data, and which tool
/// ("songpack", "songlib", or "" for a line of the check's report, which goes to standard
/// output); or a line of the check's verdict and summary, which is no diagnostic.
struct PageMessage {
  std::string program;
  std::optional<Diagnostic> diagnostic;
  std::string info;  // the verdict or the summary, when there is no diagnostic
};

/// The line a tool prints for `message`: "<program>: <file>:<line>: warning: <text>", or
/// the line of the verdict or the summary.
std::string shown_text(const PageMessage& message);

/// A slot of the library, or the list line that would fill it.
struct SlotState {
  size_t slot = 0;
  std::string list_line;
  std::string source_path;
  std::string name;  // as the name rule makes it of the list line
  /// The group of voices the slot is a voice of (library/voice_groups.h), and its number
  /// there; empty and 0 for a song of its own.
  std::string group;
  int voice = 0;
  /// What the library holds for the slot, when it was written.
  bool packed = false;
  DirectoryEntry entry;
  std::string text;
  std::vector<PageMessage> build_messages;   // the packing's, about this slot's song
  std::vector<PageMessage> check_messages;   // the check's, about this slot
  std::vector<PageMessage> import_messages;  // the import's, about the song it wrote
};

struct SessionState {
  int build_status = EXIT_OK;
  std::vector<PageMessage> build_messages;  // the packing's, about the whole run
  /// The library, when the build wrote one.
  std::optional<std::string> library;
  LibraryCheck check;
  int check_status = 0;
  std::vector<PageMessage> check_messages;  // the check's, about the whole library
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

  /// The library's C header, as `songlib header --progmem` writes it, into `*text`; or false
  /// with the reason in `*problem`.
  bool c_header(std::string* text, std::string* problem);
  /// A WAV of the song in `slot`, as `songlib render` writes it, into `*wav`: a voice of a
  /// group plays with the others, mixed; or false with the reason in `*problem`.
  bool render(size_t slot, std::string* wav, std::string* problem);
  /// The group of voices that `slot` is a voice of, each voice read by the notation, as
  /// `songlib render` reads it, into `*piece`; false when the slot is in no group or a
  /// voice's text breaks the notation.
  bool group_of_slot(size_t slot, PieceToRender* piece) const;

  /// The options the page packs with: songpack's, but for the key wait.
  const BuildOptions& options() const { return options_; }

 private:
  void check_library_written();

  Workspace workspace_;
  BuildOptions options_;
  SessionState state_;
};

}  // namespace songpack
