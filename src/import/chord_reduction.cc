#include "import/chord_reduction.h"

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

const char* kept_text(ChordRule rule) {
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

std::string note_text(size_t number, int pitch) {
  return "note " + std::to_string(number) + ", " + midi::note_name(pitch);
}

}  // namespace

Melody reduce_chords(const std::vector<midi::Note>& notes, ChordRule rule,
                     int64_t chord_window_us) {
  Melody melody;
  size_t i = 0;
  while (i < notes.size()) {
    const size_t first = i;
    size_t chosen = i;
    size_t end = i + 1;
    // Struck together: close, and the first still sounding when the next starts.
    while (end < notes.size() && notes[end].start_us - notes[i].start_us <= chord_window_us &&
           (notes[end].start_us == notes[i].start_us || notes[i].end_us > notes[end].start_us)) {
      if (kept_over(notes[end], notes[chosen], rule)) chosen = end;
      ++end;
    }
    melody.left_out += end - i - 1;
    for (size_t j = i; j < end; ++j) {
      if (j == chosen) continue;
      NoteProblem problem{j + 1, notes[j].start_us, notes[j].pitch, "", false};
      if (melody.problems.names(j + 1)) {
        problem.why = std::string("left out of a chord: ") +
                      note_text(chosen + 1, notes[chosen].pitch) + ", " + kept_text(rule) +
                      ", is kept";
      }
      melody.problems.add(std::move(problem), "left out of chords");
    }
    i = end;
    const midi::Note& note = notes[chosen];
    // A chord sounds from its first note on, however its notes are spread.
    const int64_t start = notes[first].start_us;
    if (!melody.notes.empty() && melody.notes.back().end_us > start) {
      TimedNote& sounding = melody.notes.back();
      bool keep_sounding = (rule == ChordRule::Highest && sounding.pitch > note.pitch) ||
                           (rule == ChordRule::Lowest && sounding.pitch < note.pitch);
      if (keep_sounding) {
        ++melody.left_out;
        NoteProblem problem{chosen + 1, note.start_us, note.pitch, "", false};
        if (melody.problems.names(chosen + 1)) {
          problem.why = "left out: it starts while " + note_text(sounding.number, sounding.pitch) +
                        ", still sounds, and is " +
                        (rule == ChordRule::Highest ? "lower" : "higher");
        }
        melody.problems.add(std::move(problem), "left out under a held note");
        continue;
      }
      sounding.end_us = start;
    }
    melody.notes.push_back({start, note.end_us, note.pitch, chosen + 1});
  }
  return melody;
}

}  // namespace songpack
