// From notes that sound together to one note at a time, as a buzzer plays. Notes that start
// within a few milliseconds of the first, while it still sounds, are one chord (a fast run
// is not), of which the rule keeps one: the highest (where a melody usually lies), the
// lowest, or the latest started. A note that starts while the kept one still sounds cuts it
// short, unless the rule keeps the sounding one: under the highest rule a lower note that
// starts under a higher one is left out, under the lowest a higher one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "import/timed_note.h"
#include "midi/midi_file.h"

namespace songpack {

enum class ChordRule { Highest, Lowest, Latest };

/// "the highest", "the lowest", "the latest started".
const char* chord_rule_text(ChordRule rule);

class SpareVoices;

/// Notes that start at most this far apart are struck together: a hand spreads a chord by
/// some tens of milliseconds, and abc2midi starts each note of a chord 10 ticks after the
/// one below it (26 ms for the third note of a chord at 96 beats a minute).
constexpr int64_t CHORD_WINDOW_US = 30000;

struct Melody {
  /// By start, none overlapping the next: each ends at the latest where the next starts.
  std::vector<TimedNote> notes;
  size_t left_out = 0;    // notes of chords or under kept notes
  size_t spread = 0;      // notes of chords that spare voices took instead
  NoteProblems problems;  // each of them
};

/// The notes a reduction reads, by start time: a file's notes in their order, or those of
/// one voice, by their indices into the file's, so that no copy of them is made.
struct NoteSpan {
  const midi::Note* notes = nullptr;
  const uint32_t* indices = nullptr;  // none: the notes as they stand
  size_t size = 0;

  const midi::Note& operator[](size_t i) const { return indices ? notes[indices[i]] : notes[i]; }
};

NoteSpan span_of(const std::vector<midi::Note>& notes);
/// `indices` into `notes`.
NoteSpan span_of(const std::vector<midi::Note>& notes, const std::vector<uint32_t>& indices);

/// `notes` by start time, as midi::File keeps them; the melody's notes are numbered by their
/// place in `notes`, from 1. With `spare`, each note the melody leaves out goes to a spare
/// voice where one is free (spare_voices.h), from the chord's start, the highest of a chord
/// first; only the notes no voice holds are left out and told.
Melody reduce_chords(const std::vector<midi::Note>& notes, ChordRule rule,
                     int64_t chord_window_us = CHORD_WINDOW_US, SpareVoices* spare = nullptr);
Melody reduce_chords(const NoteSpan& notes, ChordRule rule,
                     int64_t chord_window_us = CHORD_WINDOW_US, SpareVoices* spare = nullptr);

/// As above, but each note of the melody goes to `take` as soon as its end is known, in
/// order, and none is held: the Melody returned has the counts and problems, and no notes.
Melody reduce_chords(const NoteSpan& notes, ChordRule rule, int64_t chord_window_us,
                     SpareVoices* spare, const std::function<void(const TimedNote&)>& take);

}  // namespace songpack
