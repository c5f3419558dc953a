#include "web/page_json.h"

#include <algorithm>

#include "io/path_names.h"
#include "library/library_format.h"
#include "web/json_writer.h"
#include "web/song_view.h"
#include "web/wav_samples.h"

namespace songpack {
namespace {

const char* severity_kind(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  return "note";
}

// What a message of the engine is about, as data.
void write_data(JsonWriter& json, const Diagnostic& said) {
  json.key("file").value(said.file);
  json.key("line").value(said.line);
  json.key("column").value(said.column);
  json.key("rule").value(said.rule);
}

void write_messages(JsonWriter& json, const std::vector<PageMessage>& messages) {
  json.begin_array();
  for (const PageMessage& message : messages) {
    json.begin_object();
    json.key("text").value(shown_text(message));
    if (message.diagnostic) {
      json.key("kind").value(severity_kind(message.diagnostic->severity));
      write_data(json, *message.diagnostic);
    } else {
      json.key("kind").value("info");  // the check's verdict and summary
    }
    json.end_object();
  }
  json.end_array();
}

void write_slot(JsonWriter& json, const SlotState& slot) {
  json.begin_object();
  json.key("slot").value(slot.slot);
  json.key("line").value(slot.list_line);
  json.key("source").value(slot.source_path);
  json.key("name").value(slot.name);
  json.key("group").value(slot.group);
  json.key("voice").value(slot.voice);
  json.key("packed").value(slot.packed);
  json.key("offset").value(slot.entry.offset);
  json.key("length").value(slot.entry.length);
  json.key("text").value(slot.text);
  json.key("build_messages");
  write_messages(json, slot.build_messages);
  json.key("check_messages");
  write_messages(json, slot.check_messages);
  json.key("import_messages");
  write_messages(json, slot.import_messages);
  json.end_object();
}

void write_download(JsonWriter& json, bool ok, const std::string& problem, const std::string& name,
                    size_t size) {
  json.key("ok").value(ok);
  json.key("problem").value(problem);
  json.key("name").value(name);
  json.key("size").value(size);
}

// What a download says when songpack wrote nothing to make it of.
constexpr const char* NO_LIBRARY = "songpack wrote no library: see its messages";

// The first line of what a tool said: the reason, before any usage text.
std::string first_line(const std::string& said) { return said.substr(0, said.find('\n')); }

// A group as the page plays it: its name, the slot's voice, each voice's slot and notes, the
// length of the longest and the roll of all.
void write_group_view(JsonWriter& json, const PieceToRender& group, int voice) {
  json.begin_object();
  json.key("name").value(group.group);
  json.key("voice").value(voice);
  json.key("voices").begin_array();
  double seconds = 0;
  for (const SongToRender& member : group.voices) {
    json.begin_object();
    json.key("voice").value(member.voice);
    json.key("slot").value(member.slot);
    json.key("notes").begin_array();
    double start = 0;
    for (const RtttlNote& note : member.song.notes) {
      const double length = note_seconds(note, member.song.tempo);
      json.begin_object();
      json.key("start").value(start);
      json.key("seconds").value(length);
      json.end_object();
      start += length;
    }
    json.end_array();
    json.end_object();
    seconds = std::max(seconds, start);
  }
  json.end_array();
  json.key("seconds").value(seconds);
  json.key("piano_roll").value(piece_piano_roll(group));
  json.end_object();
}

}  // namespace

std::string state_json(const SessionState& state) {
  JsonWriter json;
  json.begin_object();
  json.key("build_status").value(state.build_status);
  json.key("build_messages");
  write_messages(json, state.build_messages);
  json.key("has_library").value(state.library.has_value());
  json.key("library_size").value(state.library ? state.library->size() : 0);
  json.key("check_status").value(state.check_status);
  json.key("check_messages");
  write_messages(json, state.check_messages);
  json.key("summary").value(state.library ? library_summary(state.check) : std::string());
  json.key("slots_used").value(state.check.songs.size());
  json.key("slot_limit").value(DIRECTORY_SLOTS);
  json.key("bytes_used").value(state.library ? state.check.next_offset : 0);
  json.key("byte_limit").value(MAX_OFFSET);
  json.key("slots").begin_array();
  for (const SlotState& slot : state.slots) write_slot(json, slot);
  json.end_array();
  json.end_object();
  return json.text();
}

std::string song_json(WebSession& session, size_t slot) {
  const SessionState& state = session.state();
  if (slot >= state.slots.size()) return "null";
  const SlotState& song = state.slots[slot];
  const std::string* source = session.workspace().files().find(song.source_path);
  JsonWriter json;
  json.begin_object();
  json.key("slot").value(song.slot);
  json.key("name").value(song.name);
  json.key("source").value(song.source_path);
  json.key("source_text").value(source != nullptr ? *source : std::string());
  json.key("editable").value(source == nullptr || valid_utf8(*source));
  json.key("view");
  write_song_view(json, song.text, view_song(song.text));
  json.key("group");
  PieceToRender group;
  if (session.group_of_slot(slot, &group)) {
    write_group_view(json, group, song.voice);
  } else {
    json.null();
  }
  json.end_object();
  return json.text();
}

std::string intake_json(const IntakeReport& report) {
  JsonWriter json;
  json.begin_object();
  json.key("messages").begin_array();
  for (const IntakeMessage& message : report.messages) {
    json.begin_object();
    json.key("text").value(intake_text(message));
    json.key("kind").value(message.problem ? "error" : "info");
    if (message.diagnostic) write_data(json, *message.diagnostic);
    json.end_object();
  }
  json.end_array();
  json.key("songs_listed").value(report.songs_listed);
  json.end_object();
  return json.text();
}

std::string library_download(const WebSession& session, std::string* bytes) {
  const std::optional<std::string>& library = session.state().library;
  *bytes = library ? *library : std::string();
  JsonWriter json;
  json.begin_object();
  write_download(json, library.has_value(), library ? "" : NO_LIBRARY,
                 session.options().library_path, bytes->size());
  json.end_object();
  return json.text();
}

std::string header_download(WebSession& session, std::string* bytes) {
  std::string problem = NO_LIBRARY;
  bytes->clear();
  const bool ok = session.state().library && session.c_header(bytes, &problem);
  JsonWriter json;
  json.begin_object();
  write_download(json, ok, ok ? "" : first_line(problem), "songlib.h", bytes->size());
  json.end_object();
  return json.text();
}

std::string wav_download(WebSession& session, size_t slot, std::string* bytes) {
  const std::vector<SlotState>& slots = session.state().slots;
  std::string problem = NO_LIBRARY;
  std::string name = "song.wav";
  bytes->clear();
  bool ok = false;
  if (slot >= slots.size()) {
    problem = "no slot " + std::to_string(slot);
  } else if (session.state().library) {
    name = download_name(slots[slot].list_line, ".wav");
    ok = session.render(slot, bytes, &problem);
  }
  const std::optional<WavSamples> samples = find_wav_samples(*bytes);
  ok = ok && samples;
  JsonWriter json;
  json.begin_object();
  write_download(json, ok, ok ? "" : first_line(problem), name, bytes->size());
  json.key("rate").value(samples ? samples->rate : 0);
  json.key("offset").value(samples ? samples->offset : 0);
  json.key("samples").value(samples ? samples->samples : 0);
  json.end_object();
  return json.text();
}

std::string download_name(const std::string& line, const std::string& extension) {
  std::string name = file_stem(line);
  for (char& c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || std::string_view(":*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  if (name.empty()) name = "song";
  return name + extension;
}

}  // namespace songpack
