// Bringing a melody into the octaves the notation writes. The whole melody moves by the
// whole octaves that leave the fewest notes outside (the fewest octaves of those, then the
// one that centres it best); a note still outside then moves on its own to the nearest
// octave inside, or, when the caller wants no moves, is left out. Every note moved on its own
// or left out is told.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "import/timed_note.h"

namespace songpack {

enum class OctaveFit {
  Transpose,  // move the melody, then the notes still outside
  Omit,       // move nothing: a note outside is left out
};

struct OctaveRange {
  int lowest_octave = 4;
  int highest_octave = 7;
};

struct FittedMelody {
  /// The notes to write, pitches moved; those left out are not here.
  std::vector<TimedNote> notes;
  int transposed_octaves = 0;  // the whole melody's move, up when above 0
  size_t moved = 0;            // notes moved on their own
  size_t omitted = 0;          // notes left out
  NoteProblems problems;
};

/// How many notes of each MIDI pitch, 0 to 127, a melody has: all that the choice of its
/// octaves looks at.
using PitchCounts = std::array<size_t, 128>;

/// Brings notes into the octaves one at a time, as fit_octaves_by() brings each.
/// REQUIRES: range.lowest_octave <= range.highest_octave.
class OctaveFitter {
 public:
  OctaveFitter(const OctaveRange& range, OctaveFit fit, int transpose);

  /// Moves `note` into the octaves; false when it is left out. Either is told in problems().
  bool fit(TimedNote* note);

  int transposed_octaves() const { return transposed_octaves_; }
  size_t moved() const { return moved_; }
  size_t omitted() const { return omitted_; }
  const NoteProblems& problems() const { return problems_; }

 private:
  int low_, high_;
  OctaveFit fit_;
  int transposed_octaves_;
  std::string range_text_;
  size_t moved_ = 0, omitted_ = 0;
  NoteProblems problems_;
};

/// REQUIRES: range.lowest_octave <= range.highest_octave.
FittedMelody fit_octaves(const std::vector<TimedNote>& notes, const OctaveRange& range,
                         OctaveFit fit);

/// The whole octaves fit_octaves() moves `notes` by: 0 under Omit.
int best_octave_shift(const std::vector<TimedNote>& notes, const OctaveRange& range, OctaveFit fit);
/// The same of the notes of several voices together.
int best_octave_shift(const std::vector<std::vector<TimedNote>>& voices, const OctaveRange& range,
                      OctaveFit fit);
/// The same of a melody's pitches counted. REQUIRES: every pitch 0 to 127.
int best_octave_shift(const PitchCounts& pitches, const OctaveRange& range, OctaveFit fit);

/// As fit_octaves(), but the whole melody moves by `transpose` octaves (under Transpose),
/// as the voices of one song move together.
FittedMelody fit_octaves_by(const std::vector<TimedNote>& notes, const OctaveRange& range,
                            OctaveFit fit, int transpose);

}  // namespace songpack
