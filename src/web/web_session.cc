#include "web/web_session.h"

#include <sstream>

#include "check/library_checks.h"
#include "io/memory_console.h"
#include "library/c_header.h"
#include "library/library_file.h"
#include "library/opened_library.h"
#include "library/voice_groups.h"
#include "notation/wav_render.h"
#include "pack/build_driver.h"
#include "render/render_limits.h"
#include "render/song_render.h"

namespace songpack {
namespace {

// The name the check and the renders give the library: songlib's, in the packed folder.
constexpr const char* SONGLIB = "songlib";

PageMessage said(const std::string& program, Diagnostic diagnostic) {
  return {program, std::move(diagnostic), ""};
}

// The library the page packed, as songlib reads one.
OpenedLibrary opened(const std::string& path, const std::string& bytes) {
  return open_library(path, bytes.substr(0, LIBRARY_READ_LIMIT), bytes.size());
}

// How the page says a failure of songlib's: as songlib says it.
std::string songlib_words(const Status& problem) {
  return std::string(SONGLIB) + ": " + problem.message();
}

}  // namespace

std::string shown_text(const PageMessage& message) {
  if (!message.diagnostic) return message.info;
  const std::string said = format_diagnostic(*message.diagnostic);
  return message.program.empty() ? said : message.program + ": " + said;
}

WebSession::WebSession() { options_.wait_for_key = false; }

const SessionState& WebSession::refresh() {
  state_ = SessionState();
  MemoryFileSystem& files = workspace_.files();
  // The library is made anew of what the workspace holds now.
  files.remove(options_.library_path);
  MemoryConsole console(options_.program);
  std::vector<Diagnostic> diagnostics;
  state_.build_status = build_library(files, console, options_, &diagnostics);

  const std::vector<std::string> lines = workspace_.list_lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    SlotState slot;
    slot.slot = i;
    slot.list_line = lines[i];
    slot.source_path = Workspace::source_path(lines[i]);
    slot.name = name_text(directory_name(lines[i]));
    for (Diagnostic& message : workspace_.import_messages(lines[i])) {
      slot.import_messages.push_back(said(SONGLIB, std::move(message)));
    }
    state_.slots.push_back(std::move(slot));
  }
  for (Diagnostic& message : diagnostics) {
    const std::optional<size_t> slot = message.slot;
    PageMessage shown = said(options_.program, std::move(message));
    if (slot && *slot < state_.slots.size()) {
      state_.slots[*slot].build_messages.push_back(std::move(shown));
    } else {
      state_.build_messages.push_back(std::move(shown));
    }
  }
  if (const std::string* library = files.find(options_.library_path)) {
    state_.library = *library;
    check_library_written();
  }
  return state_;
}

void WebSession::check_library_written() {
  const std::string& library = *state_.library;
  const LibraryBytes bytes{library, library.size()};
  state_.check = check_library(bytes);
  for (const LibrarySong& song : state_.check.songs) {
    if (song.slot >= state_.slots.size()) continue;
    SlotState& slot = state_.slots[song.slot];
    slot.packed = true;
    slot.entry = song.entry;
    if (std::optional<std::string_view> text = song_text(bytes, song.entry)) slot.text = *text;
  }
  for (const VoiceGroup& group : voice_groups(state_.check)) {
    for (const GroupMember& member : group.members) {
      if (member.slot >= state_.slots.size()) continue;
      state_.slots[member.slot].group = group.name;
      state_.slots[member.slot].voice = member.voice;
    }
  }
  // As `songlib check --rtttl --portable` checks it, each finding and note beside its slot.
  LibraryCheck check = state_.check;
  CheckOptions options;
  options.notation = options.portable = true;
  check_songs(bytes, options, &check);
  auto place = [&](PageMessage message) {
    const std::optional<size_t> slot = message.diagnostic ? message.diagnostic->slot : std::nullopt;
    if (slot && *slot < state_.slots.size()) {
      state_.slots[*slot].check_messages.push_back(std::move(message));
    } else {
      state_.check_messages.push_back(std::move(message));
    }
  };
  for (Diagnostic& finding : check_findings(options_.library_path, check)) {
    place(said("", std::move(finding)));
  }
  const Status verdict = check_verdict(options_.library_path, check, options.strict);
  if (verdict.is_ok()) {
    place({"", std::nullopt, "ok"});
    place({"", std::nullopt, library_summary(check)});
  }
  for (const VoiceGroup& group : voice_groups(check)) place({"", std::nullopt, group_line(group)});
  for (Diagnostic& note : check_notes(check)) place(said("", std::move(note)));
  if (!verdict.is_ok()) {
    place(said(SONGLIB, {Severity::Error, verdict.file(), 0, 0, verdict.what()}));
  }
  state_.check_status = verdict.is_ok() ? 0 : 1;
}

bool WebSession::c_header(std::string* text, std::string* problem) {
  if (!state_.library) return false;
  const OpenedLibrary library = opened(options_.library_path, *state_.library);
  Status sound = require_sound(library);
  if (!sound.is_ok()) {
    *problem = songlib_words(sound);
    return false;
  }
  HeaderOptions options;
  options.progmem = options.array = true;
  std::ostringstream header;
  write_c_header(header, library.path, library.bytes(), library.check, options);
  *text = header.str();
  return true;
}

bool WebSession::render(size_t slot, std::string* wav, std::string* problem) {
  if (!state_.library) return false;
  const OpenedLibrary library = opened(options_.library_path, *state_.library);
  PieceToRender piece;
  Status ready = piece_to_render(library, std::to_string(slot), 0, &piece);
  const RenderOptions options;
  if (ready.is_ok()) ready = piece_wav_allowed(library, piece, options, DEFAULT_MAX_RENDER_SECONDS);
  if (!ready.is_ok()) {
    *problem = songlib_words(ready);
    return false;
  }
  wav->clear();
  write_piece_wav(piece, options, [wav](std::string_view bytes) { wav->append(bytes); });
  return true;
}

bool WebSession::group_of_slot(size_t slot, PieceToRender* piece) const {
  if (!state_.library || slot >= state_.slots.size() || state_.slots[slot].group.empty()) {
    return false;
  }
  const OpenedLibrary library = opened(options_.library_path, *state_.library);
  return piece_to_render(library, std::to_string(slot), 0, piece).is_ok() && piece->is_group();
}

}  // namespace songpack
