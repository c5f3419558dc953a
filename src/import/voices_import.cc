#include "import/voices_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "import/chord_reduction.h"
#include "import/part_choice.h"
#include "import/portable_rewrite.h"
#include "import/quantizer.h"
#include "import/song_text.h"
#include "import/spare_voices.h"

namespace songpack {
namespace {

// The other parts are listed to this many, and the rest counted, as for a song of one voice.
constexpr size_t LISTED_PARTS = 20;

// A voice of the song: the part it plays, or none for a spare voice, and its notes.
struct Voice {
  const ChosenPart* part = nullptr;
  Melody melody;                  // of its part: its line, and what it left out
  std::vector<TimedNote> spread;  // of a spare voice: the chords' notes it takes
  const std::vector<TimedNote>& notes() const { return part ? melody.notes : spread; }
};

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

bool import_voices(std::string_view file_name, const midi::File& notes,
                   const ImportOptions& options, const NoteSource& source, SourceImport* result) {
  const std::string file(file_name);
  auto say = [&](Severity severity, std::string text) {
    result->messages.push_back({severity, file, source.line, 0, std::move(text)});
  };
  PartsPick picked = pick_parts(notes, options.parts, options.voices,
                                [&](VoiceSummary* voice) { label_voice(source, voice); });
  if (!picked.ok) {
    say(Severity::Error, picked.error);
    return true;
  }

  // Each part's line; the voices with no part of their own take what the lines leave out.
  const size_t parts = picked.parts.size();
  SpareVoices spare(options.voices > parts ? options.voices - parts : 0, CHORD_WINDOW_US);
  std::vector<Voice> voices;
  for (const ChosenPart& part : picked.parts) {
    Voice voice;
    voice.part = &part;
    voice.melody = reduce_chords(span_of(notes.notes, part.pick.notes), options.chords,
                                 CHORD_WINDOW_US, spare.count() ? &spare : nullptr);
    voices.push_back(std::move(voice));
  }
  std::vector<Voice> spares;
  for (const std::vector<TimedNote>& line : spare.lines()) {
    if (line.empty()) continue;
    Voice voice;
    voice.spread = line;
    spares.push_back(std::move(voice));
  }
  // Chosen parts end with the lowest line, which stays the last voice.
  const auto at = picked.chosen && voices.size() >= 2 ? voices.end() - 1 : voices.end();
  voices.insert(at, std::make_move_iterator(spares.begin()), std::make_move_iterator(spares.end()));
  if (voices.size() < 2) {
    say(Severity::Note, "--voices " + std::to_string(options.voices) +
                            ": the notes give one voice only (one part, and no chord to spread "
                            "over another voice): imported as a song of one voice");
    return false;
  }

  const size_t count = voices.size();
  const std::string of = " of " + std::to_string(count);
  for (size_t v = 0; v < count; ++v) {
    const std::string voice = "voice " + std::to_string(v + 1) + of + ": ";
    if (voices[v].part) {
      say(Severity::Note, voice + "took " + describe(voices[v].part->pick.chosen));
      if (!voices[v].part->reason.empty()) say(Severity::Note, voice + voices[v].part->reason);
    } else {
      say(Severity::Note, voice + "takes the notes of chords that the other voices leave out, " +
                              counted(voices[v].spread.size(), "note", "notes") +
                              ", the highest first");
    }
  }
  for (size_t i = 0; i < picked.others.size() && i < LISTED_PARTS; ++i) {
    say(Severity::Note, "left " + describe(picked.others[i]));
  }
  if (picked.others.size() > LISTED_PARTS) {
    say(Severity::Note, "left " + std::to_string(picked.others.size() - LISTED_PARTS) +
                            " more voices, " + std::to_string(picked.others.size()) + " in all");
  }

  // The voices' notes go to the quantizer, which is all that reads them from here on.
  std::vector<std::vector<TimedNote>> lines;
  for (Voice& voice : voices)
    lines.push_back(std::move(voice.part ? voice.melody.notes : voice.spread));
  const std::string name = clean_song_name(song_title(file_name, options, source));
  std::vector<QuantizedSong> songs =
      quantize_voices(lines, name, quantize_options(options, notes, source));

  bool written = true;
  std::vector<ImportedSong> imported;
  std::vector<std::string> changes_said;  // what the portable form changed in voice 1
  for (size_t v = 0; v < count; ++v) {
    const std::string voice = "voice " + std::to_string(v + 1) + ": ";
    const Melody& melody = voices[v].melody;
    if (voices[v].part) {
      if (melody.left_out) {
        say(Severity::Note, voice + counted(melody.left_out, "note", "notes") +
                                " of chords left out, " + chord_rule_text(options.chords) +
                                " of each kept");
      }
      if (melody.spread) {
        say(Severity::Note, voice + counted(melody.spread, "note", "notes") +
                                " of chords sound in the voices that have no part of their own");
      }
    }
    const QuantizeReport& report = songs[v].report;
    if (v == 0 && report.transposed_octaves) {
      int octaves = std::abs(report.transposed_octaves);
      say(Severity::Warning, std::string("the voices moved ") +
                                 (report.transposed_octaves > 0 ? "up " : "down ") +
                                 std::to_string(octaves) + (octaves == 1 ? " octave" : " octaves") +
                                 " together into the octaves written");
    }
    NoteProblems problems = melody.problems;
    problems.add_all(report.problems);
    for (const NoteProblem& problem : problems.named()) {
      say(problem.warning ? Severity::Warning : Severity::Note, voice + describe(problem));
    }
    if (!problems.rest().empty()) {
      say(problems.changes_the_music() ? Severity::Warning : Severity::Note,
          voice + problems.rest());
    }
    if (songs[v].song.notes.empty() || report.notes_out == 0) {
      say(Severity::Error, voice + "no note of the voice can be written");
      written = false;
      continue;
    }
    ImportedSong song;
    song.text = song_text(songs[v].song);
    song.line = source.line;
    if (options.form == TextForm::Portable) {
      PortableRewrite rewrite = rewrite_portable(song.text, songs[v].song,
                                                 options.max_notes ? options.max_notes : SIZE_MAX);
      song.text = std::move(rewrite.text);
      song.changes = std::move(rewrite.changes);
      for (const PortableChange& change : song.changes) {
        // A change every voice has, the name's, is said once.
        const std::string what = change.what + " [" + rule_name(change.rule) + "]";
        if (v == 0) changes_said.push_back(what);
        if (v > 0 &&
            std::find(changes_said.begin(), changes_said.end(), what) != changes_said.end()) {
          continue;
        }
        result->messages.push_back({Severity::Warning, file, source.line, 0,
                                    (v == 0 ? std::string() : voice) + what,
                                    rule_name(change.rule)});
      }
    }
    say(Severity::Note, voice + describe(report, songs[v].song.tempo));
    song.origin = file + source.origin + ", " +
                  (voices[v].part ? voice_origin(voices[v].part->pick.chosen)
                                  : std::string("notes of chords")) +
                  ", voice " + std::to_string(v + 1) + of;
    song.report = std::make_shared<QuantizeReport>(report);
    song.voice = static_cast<int>(v + 1);
    song.voices = static_cast<int>(count);
    imported.push_back(std::move(song));
  }
  if (!written) return true;
  const RtttlParse first = parse_rtttl(imported.front().text);
  char length[32];
  std::snprintf(length, sizeof length, "%.3f s", first.ok ? first.song.length_us / 1e6 : 0.0);
  say(Severity::Note, std::to_string(count) + " voices on one tempo and grid, b=" +
                          std::to_string(songs.front().song.tempo) + ", each " + length +
                          " long: they start and end together");
  result->voice = voices.front().part->pick.chosen;
  result->other_voices = picked.others;
  for (ImportedSong& song : imported) result->songs.push_back(std::move(song));
  return true;
}

}  // namespace songpack
