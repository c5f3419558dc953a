// What the page is shown, as JSON documents: the library with its slots and their messages,
// a song of it, and what taking files in did.
#pragma once

#include <cstddef>
#include <string>

#include "web/song_intake.h"
#include "web/web_session.h"

namespace songpack {

/// The state of the last refresh: "build_status", "build_messages", "has_library",
/// "library_size", "check_status", "check_messages", "summary", "slots_used", "slot_limit",
/// "bytes_used", "byte_limit", and "slots", each with "slot", "line", "source", "name",
/// "group" and "voice" (the group of voices the slot is a voice of, and its number: "" and 0
/// for a song of its own), "packed", "offset", "length", "text", "build_messages",
/// "check_messages" and "import_messages". Messages are objects of "text", the tool's line, and
/// "kind": "error", "warning", "note", or "info" for the check's verdict and summary; a message of
/// the engine also carries its data: "file", "line", "column" and "rule".
std::string state_json(const SessionState& state);

/// The song in `slot`: "slot", "name", "source", "source_text", "editable" (the source is
/// UTF-8 text that an editor can hold), "view" (write_song_view's) and "group": for a voice
/// of a group of voices, which plays with the others, {"name", "voice" (the slot's),
/// "voices": [{"voice", "slot", "notes": [{"start", "seconds"}]}], "seconds", "piano_roll"
/// (every voice in its colour)}, else null. "null" when there is no such slot.
std::string song_json(WebSession& session, size_t slot);

/// "messages", each {"text", "kind"} with "error" for what was left out, and "songs_listed".
std::string intake_json(const IntakeReport& report);

/// The downloads, made into `*bytes`. Each returns a JSON object of "ok", "problem" (why
/// there is nothing to download, in songlib's words where songlib said it), "name" (what to
/// save it as) and "size".
///   - songlib.dat, as songpack wrote it;
///   - its C header, as `songlib header --progmem` writes it;
///   - the song in `slot` as a WAV, as `songlib render` writes it, with where its samples
///     lie: "rate", "offset" and "samples".
std::string library_download(const WebSession& session, std::string* bytes);
std::string header_download(WebSession& session, std::string* bytes);
std::string wav_download(WebSession& session, size_t slot, std::string* bytes);

/// A file name for what is made of the list line `line`: its last part, without its
/// extension and with what file systems refuse replaced by "_", then `extension`.
std::string download_name(const std::string& line, const std::string& extension);

}  // namespace songpack
