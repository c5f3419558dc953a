#include "import/midi_import.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "import/voices_import.h"
#include "io/path_names.h"
#include "io/status.h"
#include "midi/midi_format.h"
#include "midi/midi_reader.h"

namespace songpack {
namespace {

// The other voices are listed to this many, and the rest counted.
constexpr size_t LISTED_VOICES = 20;
constexpr int SLOWEST_TEMPO = 25;
constexpr int FASTEST_TEMPO = 900;

// The song's title as the file gives it: the name of its only track, or of a first track
// that holds no notes (the track of tempo and title that format 1 files begin with).
std::string title_of(const midi::File& file) {
  if (file.tracks.empty()) return "";
  const midi::Track& first = file.tracks[0];
  return file.format == 0 || first.notes == 0 ? first.name : "";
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
  return import_midi(file_name, midi::read_midi(bytes), options);
}

SourceImport import_midi(std::string_view file_name, const midi::ReadResult& read,
                         const ImportOptions& options) {
  SourceImport result;
  result.midi = true;
  if (!read.ok) {
    result.messages.push_back(
        {Severity::Error, std::string(file_name), 0, 0,
         "byte " + std::to_string(read.error.offset) + ": " + read.error.what});
    return result;
  }
  for (const midi::Warning& warning : read.file.warnings) {
    result.messages.push_back({Severity::Warning, std::string(file_name), 0, 0,
                               "byte " + std::to_string(warning.offset) + ": " + warning.what});
  }
  NoteSource source;
  source.title = title_of(read.file);
  source.tempos = source_tempos(read.file);
  import_notes(file_name, read.file, options, source, &result);
  return result;
}

void import_notes(std::string_view file_name, const midi::File& notes, const ImportOptions& options,
                  const NoteSource& source, SourceImport* result) {
  const std::string file(file_name);
  auto say = [&](Severity severity, std::string text) {
    result->messages.push_back({severity, file, source.line, 0, std::move(text)});
  };
  if (options.voices >= 2 && import_voices(file_name, notes, options, source, result)) return;
  VoicePick pick = pick_voice(notes, options.voice);
  auto label = [&](VoiceSummary* voice) { label_voice(source, voice); };
  label(&pick.chosen);
  for (VoiceSummary& other : pick.others) label(&other);
  if (pick.runner_up) label(&*pick.runner_up);
  if (!pick.ok) {
    say(Severity::Error, pick.error);
    return;
  }
  result->voice = pick.chosen;
  result->other_voices = pick.others;
  say(Severity::Note, "took " + describe(pick.chosen));
  if (!pick.others.empty() && pick.scored) say(Severity::Note, melody_reason(pick));
  for (size_t i = 0; i < pick.others.size() && i < LISTED_VOICES; ++i) {
    say(Severity::Note, "left " + describe(pick.others[i]));
  }
  if (pick.others.size() > LISTED_VOICES) {
    say(Severity::Note, "left " + std::to_string(pick.others.size() - LISTED_VOICES) +
                            " more voices, " + std::to_string(pick.others.size()) + " in all");
  }
  // The voice's line is found twice and never held: the first time for the octaves it lies
  // in, the second to give each note to the quantizer, which holds those the song can write.
  const NoteSpan part = span_of(notes.notes, pick.notes);
  QuantizeOptions grid = quantize_options(options, notes, source);
  PitchCounts pitches{};
  reduce_chords(part, options.chords, CHORD_WINDOW_US, nullptr,
                [&](const TimedNote& note) { ++pitches[static_cast<size_t>(note.pitch)]; });
  MelodyIntake intake(grid, best_octave_shift(pitches, grid.octaves, grid.octave_fit));
  Melody melody = reduce_chords(part, options.chords, CHORD_WINDOW_US, nullptr,
                                [&](const TimedNote& note) { intake.add(note); });
  pick.notes = {};
  if (melody.left_out) {
    say(Severity::Note, std::to_string(melody.left_out) + " notes of chords left out, " +
                            chord_rule_text(options.chords) + " of each kept");
  }
  const std::string title = song_title(file_name, options, source);
  QuantizedSong song = quantize(std::move(intake), clean_song_name(title), grid);
  const QuantizeReport& report = song.report;
  if (report.transposed_octaves) {
    int octaves = std::abs(report.transposed_octaves);
    say(Severity::Warning, std::string("the melody moved ") +
                               (report.transposed_octaves > 0 ? "up " : "down ") +
                               std::to_string(octaves) + (octaves == 1 ? " octave" : " octaves") +
                               " into the octaves written");
  }
  NoteProblems problems = melody.problems;
  problems.add_all(report.problems);
  for (const NoteProblem& problem : problems.named()) {
    say(problem.warning ? Severity::Warning : Severity::Note, describe(problem));
  }
  if (!problems.rest().empty()) {
    say(problems.changes_the_music() ? Severity::Warning : Severity::Note, problems.rest());
  }
  if (song.song.notes.empty()) {
    say(Severity::Error, "no note of the voice can be written");
    return;
  }
  ImportedSong imported;
  imported.text = song_text(song.song);
  imported.line = source.line;
  if (options.form == TextForm::Portable) {
    PortableRewrite rewrite = rewrite_portable(imported.text, song.song,
                                               options.max_notes ? options.max_notes : SIZE_MAX);
    imported.text = std::move(rewrite.text);
    imported.changes = std::move(rewrite.changes);
    for (const PortableChange& change : imported.changes) {
      result->messages.push_back({Severity::Warning, file, source.line, 0,
                                  change.what + " [" + rule_name(change.rule) + "]",
                                  rule_name(change.rule)});
    }
  }
  say(Severity::Note, describe(report, song.song.tempo));
  imported.origin = file + source.origin + ", " + voice_origin(pick.chosen);
  imported.report = std::make_shared<QuantizeReport>(report);
  result->songs.push_back(std::move(imported));
}

}  // namespace songpack
