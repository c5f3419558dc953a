#include "import/chord_reduction.h"

#include <algorithm>
#include <optional>

#include "import/spare_voices.h"
#include "midi/midi_format.h"

namespace songpack {
namespace {

// Whether `a` is the one of a chord that `rule` keeps rather than `b`.
bool kept_over(const midi::Note& a, const midi::Note& b, ChordRule rule) {
  switch (rule) {
    case ChordRule::Highest:
      return a.pitch > b.pitch;
    case ChordRule::Lowest:
      return a.pitch < b.pitch;
    case ChordRule::Latest:
      return a.start_us > b.start_us || (a.start_us == b.start_us && a.pitch > b.pitch);
  }
  return false;
}

std::string note_text(size_t number, int pitch) {
  return "note " + std::to_string(number) + ", " + midi::note_name(pitch);
}

}  // namespace

const char* chord_rule_text(ChordRule rule) {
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

NoteSpan span_of(const std::vector<midi::Note>& notes) {
  return {notes.data(), nullptr, notes.size()};
}

NoteSpan span_of(const std::vector<midi::Note>& notes, const std::vector<uint32_t>& indices) {
  return {notes.data(), indices.data(), indices.size()};
}

Melody reduce_chords(const std::vector<midi::Note>& notes, ChordRule rule, int64_t chord_window_us,
                     SpareVoices* spare) {
  return reduce_chords(span_of(notes), rule, chord_window_us, spare);
}

Melody reduce_chords(const NoteSpan& notes, ChordRule rule, int64_t chord_window_us,
                     SpareVoices* spare) {
  // The melody is held of its size, counted first: which notes it keeps does not depend on
  // the spare voices, which take only what it leaves out.
  size_t count = 0;
  reduce_chords(notes, rule, chord_window_us, nullptr, [&](const TimedNote&) { ++count; });
  std::vector<TimedNote> kept;
  kept.reserve(count);
  Melody melody = reduce_chords(notes, rule, chord_window_us, spare,
                                [&](const TimedNote& note) { kept.push_back(note); });
  melody.notes = std::move(kept);
  return melody;
}

Melody reduce_chords(const NoteSpan& notes, ChordRule rule, int64_t chord_window_us,
                     SpareVoices* spare, const std::function<void(const TimedNote&)>& take) {
  Melody melody;
  // The melody's last note, held until the next one says where it ends.
  std::optional<TimedNote> last;
  std::vector<size_t> out;
  size_t i = 0;
  while (i < notes.size) {
    const size_t first = i;
    size_t chosen = i;
    size_t end = i + 1;
    // Struck together: close, and the first still sounding when the next starts.
    while (end < notes.size && notes[end].start_us - notes[i].start_us <= chord_window_us &&
           (notes[end].start_us == notes[i].start_us || notes[i].end_us > notes[end].start_us)) {
      if (kept_over(notes[end], notes[chosen], rule)) chosen = end;
      ++end;
    }
    const midi::Note& note = notes[chosen];
    // A chord sounds from its first note on, however its notes are spread.
    const int64_t start = notes[first].start_us;
    const TimedNote* sounding = last && last->end_us > start ? &*last : nullptr;
    const bool keep_sounding =
        sounding && ((rule == ChordRule::Highest && sounding->pitch > note.pitch) ||
                     (rule == ChordRule::Lowest && sounding->pitch < note.pitch));
    // The notes of the chord that its voice leaves out: the others, and the one the rule
    // keeps when the note sounding stays. Spare voices take them highest first.
    out.clear();
    for (size_t j = i; j < end; ++j) {
      if (j != chosen || keep_sounding) out.push_back(j);
    }
    if (spare) {
      std::stable_sort(out.begin(), out.end(),
                       [&](size_t a, size_t b) { return notes[a].pitch > notes[b].pitch; });
    }
    for (size_t j : out) {
      if (spare && notes[j].end_us > start &&
          spare->take({start, notes[j].end_us, notes[j].pitch, j + 1})) {
        ++melody.spread;
        continue;
      }
      ++melody.left_out;
      // Where other voices could have taken it, the note is one that no voice holds.
      const char* no_voice = spare ? ", and no other voice is free then" : "";
      NoteProblem problem{j + 1, notes[j].start_us, notes[j].pitch, "", false};
      if (j != chosen) {
        if (melody.problems.names(j + 1)) {
          problem.why = std::string("left out of a chord: ") +
                        note_text(chosen + 1, notes[chosen].pitch) + ", " + chord_rule_text(rule) +
                        ", is kept" + no_voice;
        }
        melody.problems.add(std::move(problem), "left out of chords");
      } else {
        if (melody.problems.names(j + 1)) {
          problem.why = "left out: it starts while " +
                        note_text(sounding->number, sounding->pitch) + ", still sounds, and is " +
                        (rule == ChordRule::Highest ? "lower" : "higher") + no_voice;
        }
        melody.problems.add(std::move(problem), "left out under a held note");
      }
    }
    i = end;
    if (keep_sounding) continue;
    if (last) {
      if (sounding) last->end_us = start;
      take(*last);
    }
    last = TimedNote(start, note.end_us, note.pitch, chosen + 1);
  }
  if (last) take(*last);
  return melody;
}

}  // namespace songpack
