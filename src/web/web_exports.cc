// The functions the page calls, for WebAssembly. Texts come in as UTF-8 with a zero byte at
// the end, files as a pointer and a size; each call returns a JSON document (page_json.h),
// valid until the next call, and the bytes of a download wait in songlib_bytes(). Built by
// emscripten only.
#include <emscripten.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "version.h"
#include "web/page_json.h"
#include "web/song_intake.h"
#include "web/web_session.h"
#include "web/workspace_snapshot.h"

namespace {

songpack::WebSession& session() {
  static songpack::WebSession* const the_session = new songpack::WebSession();
  return *the_session;
}

std::vector<songpack::IncomingFile>& staged() {
  static std::vector<songpack::IncomingFile>* const files =
      new std::vector<songpack::IncomingFile>();
  return *files;
}

std::string& result() {
  static std::string* const text = new std::string();
  return *text;
}

std::string& bytes() {
  static std::string* const download = new std::string();
  return *download;
}

const char* answer(std::string json) {
  result() = std::move(json);
  return result().c_str();
}

const char* state_answer() {
  session().refresh();
  return answer(songpack::state_json(session().state()));
}

}  // namespace

extern "C" {

/// Holds a file of `size` bytes that the next songlib_take_in() takes in. Returns where its
/// bytes go, for the page to write them there before the next call: so that they are copied
/// into the engine once.
EMSCRIPTEN_KEEPALIVE char* songlib_stage(const char* path, size_t size) {
  staged().push_back({path, std::string(size, '\0')});
  return staged().back().bytes.data();
}

/// Takes in the staged files as `kind` (0 any, 1 headers, 2 a folder, 3 ring tones, 4 MIDI) and
/// packs anew. Returns what was taken in.
EMSCRIPTEN_KEEPALIVE const char* songlib_take_in(int kind) {
  const auto intake_kind =
      kind >= 0 && kind <= 4 ? static_cast<songpack::IntakeKind>(kind) : songpack::IntakeKind::Any;
  // Out of the stage first: should the engine stop on them, none is taken in with the next.
  std::vector<songpack::IncomingFile> files = std::move(staged());
  staged().clear();
  songpack::IntakeReport report =
      songpack::take_in(session().workspace(), std::move(files), intake_kind);
  session().refresh();
  return answer(songpack::intake_json(report));
}

/// The library and its slots, as the last packing left them.
EMSCRIPTEN_KEEPALIVE const char* songlib_state() {
  return answer(songpack::state_json(session().state()));
}

/// The song in `slot`, with its source.
EMSCRIPTEN_KEEPALIVE const char* songlib_song(int slot) {
  return answer(slot < 0 ? "null" : songpack::song_json(session(), static_cast<size_t>(slot)));
}

/// Puts the edited source of `slot` in place and packs anew. Returns the state.
EMSCRIPTEN_KEEPALIVE const char* songlib_edit_source(int slot, const char* data, size_t size) {
  const std::vector<songpack::SlotState>& slots = session().state().slots;
  if (slot >= 0 && static_cast<size_t>(slot) < slots.size()) {
    session().workspace().put_edited_source(slots[static_cast<size_t>(slot)].source_path,
                                            std::string(data, size));
  }
  return state_answer();
}

/// Removes the list line of `slot` and packs anew. Returns the state.
EMSCRIPTEN_KEEPALIVE const char* songlib_remove_slot(int slot) {
  if (slot >= 0) session().workspace().remove_list_line(static_cast<size_t>(slot));
  return state_answer();
}

/// Removes every song. Returns the state.
EMSCRIPTEN_KEEPALIVE const char* songlib_clear() {
  session().workspace().clear();
  return state_answer();
}

/// songlib.dat, as songpack wrote it, into songlib_bytes().
EMSCRIPTEN_KEEPALIVE const char* songlib_library() {
  return answer(songpack::library_download(session(), &bytes()));
}

/// The C header, as `songlib header --progmem` writes it, into songlib_bytes().
EMSCRIPTEN_KEEPALIVE const char* songlib_header() {
  return answer(songpack::header_download(session(), &bytes()));
}

/// The song in `slot` as a WAV, as `songlib render` writes it, into songlib_bytes().
EMSCRIPTEN_KEEPALIVE const char* songlib_render(int slot) {
  if (slot < 0) slot = INT_MAX;  // no such slot
  return answer(songpack::wav_download(session(), static_cast<size_t>(slot), &bytes()));
}

/// The workspace's snapshot (workspace_snapshot.h) into songlib_bytes(); returns its size.
EMSCRIPTEN_KEEPALIVE size_t songlib_workspace() {
  bytes() = songpack::workspace_snapshot(session().workspace());
  return bytes().size();
}

/// Puts a snapshot of songlib_workspace() in place of the workspace and packs anew. Returns
/// 1, or 0 when the bytes are no snapshot and the workspace is as it was.
EMSCRIPTEN_KEEPALIVE int songlib_restore(const char* data, size_t size) {
  const bool restored =
      songpack::restore_workspace(std::string_view(data, size), &session().workspace());
  session().refresh();
  return restored ? 1 : 0;
}

/// The version of the tools the engine is built of.
EMSCRIPTEN_KEEPALIVE const char* songlib_version() { return SONGPACK_VERSION; }

/// The bytes of the last download asked for.
EMSCRIPTEN_KEEPALIVE const char* songlib_bytes() { return bytes().data(); }
EMSCRIPTEN_KEEPALIVE size_t songlib_bytes_size() { return bytes().size(); }

}  // extern "C"
