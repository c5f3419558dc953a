#include "import/midi_import.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "io/path_names.h"
#include "io/status.h"
#include "midi/midi_format.h"
#include "midi/midi_reader.h"

namespace songpack {
namespace {

constexpr int SLOWEST_TEMPO = 25;
constexpr int FASTEST_TEMPO = 900;

// The song's title as the file gives it: the name of its only track, or of a first track
// that holds no notes (the track of tempo and title that format 1 files begin with).
std::string title_of(const midi::File& file) {
  if (file.tracks.empty()) return "";
  const midi::Track& first = file.tracks[0];
  return file.format == 0 || first.notes == 0 ? first.name : "";
}

std::string voice_origin(const VoiceSummary& voice) {
  std::string text = voice.track ? "track " + std::to_string(voice.track) : "all tracks";
  if (!voice.track_name.empty()) text += " \"" + printable(voice.track_name) + "\"";
  return text + (voice.channel ? ", channel " + std::to_string(voice.channel) : "");
}

const char* rule_text(ChordRule rule) {
  switch (rule) {
    case ChordRule::Highest:
      return "the highest";
    case ChordRule::Lowest:
      return "the lowest";
    case ChordRule::Latest:
      return "the latest started";
  }
  return "";
}

QuantizeOptions quantize_options(const ImportOptions& options, const midi::File& file) {
  QuantizeOptions quantize;
  bool portable = options.form == TextForm::Portable;
  quantize.tempos = portable ? TempoSet::Classic : TempoSet::Any;
  quantize.fastest_tempo = options.fastest_tempo;
  quantize.tempo = options.tempo;
  quantize.source_tempos = source_tempos(file);
  quantize.octaves = {PORTABLE_LOWEST_OCTAVE, portable ? PORTABLE_HIGHEST_OCTAVE : 8};
  quantize.octave_fit = options.octave_fit;
  quantize.max_notes = options.max_notes;
  quantize.tolerance_us = options.tolerance_ms * 1000;
  quantize.keep_silence = options.keep_silence;
  quantize.end_us = file.end_us;
  return quantize;
}

}  // namespace

std::vector<int> source_tempos(const midi::File& file) {
  // The microseconds each tempo holds, up to the end of the file.
  std::map<int, int64_t> held;
  uint64_t tick = 0;
  uint32_t tempo = midi::DEFAULT_TEMPO_US;
  auto hold = [&](uint64_t until) {
    int bpm = static_cast<int>(std::lround(60e6 / tempo));
    if (bpm >= SLOWEST_TEMPO && bpm <= FASTEST_TEMPO && until > tick) {
      held[bpm] += static_cast<int64_t>(until - tick);
    }
  };
  if (file.division.smpte) return {};
  for (const midi::TempoChange& change : file.tempos) {
    hold(change.tick);
    tick = change.tick;
    tempo = change.us_per_quarter;
  }
  hold(std::max(file.end_tick, tick + 1));
  std::vector<std::pair<int64_t, int>> by_time;
  for (const auto& entry : held) by_time.push_back({-entry.second, entry.first});
  std::sort(by_time.begin(), by_time.end());
  std::vector<int> tempos;
  for (const auto& entry : by_time) tempos.push_back(entry.second);
  return tempos;
}

SourceImport import_midi(std::string_view file_name, std::string_view bytes,
                         const ImportOptions& options) {
  SourceImport result;
  result.midi = true;
  const std::string file(file_name);
  auto say = [&](Severity severity, std::string text) {
    result.messages.push_back({severity, file, 0, 0, std::move(text)});
  };
  midi::ReadResult read = midi::read_midi(bytes);
  if (!read.ok) {
    say(Severity::Error, "byte " + std::to_string(read.error.offset) + ": " + read.error.what);
    return result;
  }
  for (const midi::Warning& warning : read.file.warnings) {
    say(Severity::Warning, "byte " + std::to_string(warning.offset) + ": " + warning.what);
  }
  VoicePick pick = pick_voice(read.file, options.voice);
  if (!pick.ok) {
    say(Severity::Error, pick.error);
    return result;
  }
  result.voice = pick.chosen;
  result.other_voices = pick.others;
  say(Severity::Note, "took " + describe(pick.chosen));
  for (const VoiceSummary& other : pick.others) say(Severity::Note, "left " + describe(other));
  Melody melody = reduce_chords(pick.notes, options.chords);
  if (melody.left_out) {
    say(Severity::Note, std::to_string(melody.left_out) + " notes of chords left out, " +
                            rule_text(options.chords) + " of each kept");
  }
  std::string name = clean_song_name(!options.name.empty()          ? options.name
                                     : !title_of(read.file).empty() ? title_of(read.file)
                                                                    : file_stem(file_name));
  QuantizedSong song = quantize(melody.notes, name, quantize_options(options, read.file));
  const QuantizeReport& report = song.report;
  if (report.transposed_octaves) {
    int octaves = std::abs(report.transposed_octaves);
    say(Severity::Warning, std::string("the melody moved ") +
                               (report.transposed_octaves > 0 ? "up " : "down ") +
                               std::to_string(octaves) + (octaves == 1 ? " octave" : " octaves") +
                               " into the octaves written");
  }
  for (const NoteProblem& problem : report.problems) say(Severity::Warning, describe(problem));
  if (report.shortened) {
    say(Severity::Warning, std::to_string(report.shortened) +
                               " notes held longer than a dotted whole note sound for one");
  }
  if (song.song.notes.empty()) {
    say(Severity::Error, "no note of the voice can be written");
    return result;
  }
  ImportedSong imported;
  imported.text = song_text(song.song);
  if (options.form == TextForm::Portable) {
    PortableRewrite rewrite = rewrite_portable(imported.text, song.song,
                                               options.max_notes ? options.max_notes : SIZE_MAX);
    imported.text = rewrite.text;
    imported.changes = rewrite.changes;
    for (const PortableChange& change : rewrite.changes) say(Severity::Warning, change.what);
  }
  say(Severity::Note, describe(report, song.song.tempo));
  imported.origin = file + ", " + voice_origin(pick.chosen);
  imported.report = report;
  result.songs.push_back(std::move(imported));
  return result;
}

}  // namespace songpack
