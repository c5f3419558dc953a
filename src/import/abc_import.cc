#include "import/abc_import.h"

#include <algorithm>

#include "import/abc_tune.h"
#include "import/midi_import.h"
#include "io/status.h"
#include "midi/midi_file.h"
#include "midi/midi_reader.h"

namespace songpack {
namespace {

// A voice is a track of the notes' file, which counts them in 16 bits.
constexpr size_t MAX_VOICES = 65535;

// The tune's voices as the tracks of a MIDI file, one channel each, so that the import of
// notes (midi_import.h) reads them as it reads a MIDI file's. The notes of a tune of one
// voice are taken as they stand; of more, each voice's go as they are taken, so that the
// tune's notes are not held twice.
midi::File as_midi(AbcTune* tune) {
  midi::File file;
  file.format = 1;
  size_t notes = 0;
  for (const AbcVoice& voice : tune->voices) notes += voice.notes.size();
  if (tune->voices.size() == 1) {
    file.notes = std::move(tune->voices[0].notes);
  } else {
    file.notes.reserve(notes);
  }
  for (size_t v = 0; v < tune->voices.size(); ++v) {
    AbcVoice& voice = tune->voices[v];
    midi::Track track;
    track.name = voice.name;
    track.notes = tune->voices.size() == 1 ? notes : voice.notes.size();
    track.end_us = voice.end_us;
    track.end_tick = static_cast<uint64_t>(voice.end_us);
    file.tracks.push_back(track);
    for (AbcNote note : voice.notes) {
      note.track = static_cast<uint16_t>(v);
      file.notes.push_back(note);
    }
    std::vector<AbcNote>().swap(voice.notes);
    file.end_us = std::max(file.end_us, voice.end_us);
  }
  file.end_tick = static_cast<uint64_t>(file.end_us);
  midi::sort_by_start(&file.notes);
  return file;
}

std::string file_stem_of(std::string_view file_name) {
  size_t slash = file_name.find_last_of("/\\");
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  size_t dot = file_name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) file_name = file_name.substr(0, dot);
  return std::string(file_name);
}

}  // namespace

SourceImport import_abc(std::string_view file_name, std::string_view bytes,
                        const ImportOptions& options) {
  SourceImport result;
  const std::string file(file_name);
  std::vector<AbcTune> tunes = read_abc(file_name, bytes);
  if (tunes.empty()) {
    result.messages.push_back({Severity::Error, file, 0, 0,
                               "no tune in the file: a tune starts "
                               "with an X: line"});
    return result;
  }
  for (AbcTune& tune : tunes) {
    for (const Diagnostic& message : tune.messages) result.messages.push_back(message);
    if (!tune.ok) {
      result.messages.push_back(tune.error);
      continue;
    }
    if (tune.voices.size() > MAX_VOICES) {
      result.messages.push_back({Severity::Error, file, tune.line, 0,
                                 "tune " + tune.number + " has " +
                                     std::to_string(tune.voices.size()) + " voices: at most " +
                                     std::to_string(MAX_VOICES) +
                                     " are read, as many as a MIDI file has tracks"});
      continue;
    }
    NoteSource source;
    source.title = !tune.title.empty() ? tune.title
                   : tunes.size() > 1  ? file_stem_of(file_name) + " " + tune.number
                                       : file_stem_of(file_name);
    source.tempos = tune.tempos;
    source.line = tune.line;
    source.origin = ", tune " + tune.number;
    for (const AbcVoice& voice : tune.voices) source.labels.push_back("voice " + voice.id);
    ImportOptions tune_options = options;
    // A voice by its id, or by its number in the tune, from 1; 0 when it has none such.
    auto voice_of = [&](const std::string& wanted) {
      size_t chosen = 0;
      for (size_t v = 0; v < tune.voices.size() && !chosen; ++v) {
        if (tune.voices[v].id == wanted) chosen = v + 1;
      }
      if (!chosen && wanted.find_first_not_of("0123456789") == std::string::npos) {
        size_t number = std::stoul(wanted.substr(0, 6));
        if (number >= 1 && number <= tune.voices.size()) chosen = number;
      }
      if (!chosen) {
        std::string ids;
        for (const AbcVoice& voice : tune.voices) ids += (ids.empty() ? "" : ", ") + voice.id;
        result.messages.push_back({Severity::Error, file, tune.line, 0,
                                   "tune " + tune.number + " has no voice " + printable(wanted) +
                                       ": its voices are " + ids});
      }
      return chosen;
    };
    const std::vector<std::string> wanted = !options.abc_voices.empty() ? options.abc_voices
                                            : !options.abc_voice.empty()
                                                ? std::vector<std::string>{options.abc_voice}
                                                : std::vector<std::string>{};
    bool found = true;
    std::vector<VoiceSelector> parts;
    for (const std::string& id : wanted) {
      const size_t chosen = voice_of(id);
      found = found && chosen;
      parts.push_back({VoiceKind::Track, chosen, 0});
    }
    if (!found) continue;
    if (!parts.empty()) tune_options.voice = parts.front();
    if (options.voices >= 2 && !parts.empty()) tune_options.parts = parts;
    import_notes(file_name, as_midi(&tune), tune_options, source, &result);
  }
  return result;
}

}  // namespace songpack
