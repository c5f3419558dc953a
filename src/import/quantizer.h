// From a melody in time (one note at a time, microseconds) to a song of the notation: one
// tempo, each note's start on the grid of 32nds of that tempo, the time between starts
// written as the note's length and pauses, and the default duration and octave.
//
// The tempo: each candidate (the classic tempos, or every whole tempo up to the fastest
// allowed, or the one the caller fixes) is tried, and the best taken, compared by
//   1. the notes left out because two fell on one point of the grid (fewest first),
//   2. the largest start error, in steps of the tolerance (smallest first),
//   3. where the source falls silent between two notes, the largest error of the time the
//      song falls silent, in steps of the tolerance: a tempo too slow for short notes loses,
//   4. the source's own tempo before others, since it keeps the durations the source has,
//   5. the length of the text (shortest first),
//   6. the mean start error, then a classic tempo before others, then the tempo nearest the
//      source's.
// Each start goes to the nearest point of the grid, so no start is off by more than half a
// 32nd at the tempo taken; where a 64th grid holds every start exactly, within a
// millisecond (a dotted 32nd moves a start by a 64th), and does better than the 32nd grid
// by the order above, that finer grid is taken. An attempt stops as soon as it is sure to
// lose on the first two points. Where two notes fall on one point, the longer stays and the other
// is left out and told. A note sounds as long as note_lengths.h allows; a note longer than a dotted
// whole note is cut to it. A wait of more than a minute from one start to the next shrinks to
// a minute, and is told. A song with more notes and pauses than the limit ends at the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import/octave_fit.h"
#include "import/song_text.h"
#include "import/timed_note.h"
#include "notation/rtttl.h"

namespace songpack {

enum class TempoSet {
  Classic,  // CLASSIC_TEMPOS up to the fastest allowed
  Any,      // every whole tempo from 25 to the fastest allowed
};

struct QuantizeOptions {
  TempoSet tempos = TempoSet::Classic;
  int fastest_tempo = BYTE_TEMPO_LIMIT;  // at most 900
  int tempo = 0;                         // the tempo to take, or 0 to choose one
  /// The source's own tempos, beats a minute: preferred among equals.
  std::vector<int> source_tempos;
  OctaveRange octaves{PORTABLE_LOWEST_OCTAVE, PORTABLE_HIGHEST_OCTAVE};
  OctaveFit octave_fit = OctaveFit::Transpose;
  size_t max_notes = 0;  // notes and pauses a song may hold; 0 for no limit
  /// Start errors closer than this are equally good, so that the shorter text wins. For
  /// a file played by hand rather than sequenced, one of about its timing's spread (20 to
  /// 40 ms) gives a tempo near its own and a shorter text.
  double tolerance_us = 1000;
  /// Keep the silence before the first note (time 0 starts the song) and after the last
  /// (to `end_us`); otherwise the song starts with its first note and ends with its last.
  bool keep_silence = false;
  int64_t end_us = 0;
};

struct QuantizeReport {
  size_t notes_in = 0;   // the melody's notes
  size_t notes_out = 0;  // the song's notes, pauses not counted
  size_t pauses = 0;
  int transposed_octaves = 0;
  size_t moved = 0;      // notes moved by octaves on their own
  size_t omitted = 0;    // left out: outside the octaves
  size_t collided = 0;   // left out: on the grid point of a longer note
  size_t cut = 0;        // left out: past the note limit
  size_t shortened = 0;  // held longer than a dotted whole note, cut to one
  double max_start_error_ms = 0;
  double mean_start_error_ms = 0;
  double length_error_ms = 0;  // the song's length less the source's
  double grid_ms = 0;          // the step of the grid taken
  NoteProblems problems;
};

struct QuantizedSong {
  RtttlSong song;  // no notes when the melody had none to write
  QuantizeReport report;
};

/// The melody as quantize() takes it in, one note at a time: each note moved into the octaves
/// by the whole melody's move given (octave_fit.h) and on its own where it must be, waits of
/// more than a minute shortened, and held only while the song can still write it: of the notes
/// past the note limit the first is kept, for the telling, and the rest counted. A melody of a
/// million notes takes the memory of the few hundred a song holds.
class MelodyIntake {
 public:
  /// `octave_shift`: the whole melody's move, as best_octave_shift() finds it.
  MelodyIntake(const QuantizeOptions& options, int octave_shift);

  /// REQUIRES: notes by start time, none overlapping the next (as reduce_chords gives them).
  void add(TimedNote note);

 private:
  friend QuantizedSong quantize(MelodyIntake intake, const std::string& name,
                                const QuantizeOptions& options);

  size_t max_notes_;
  OctaveFitter fitter_;
  size_t notes_in_ = 0;
  std::vector<TimedNote> held_;  // the notes fitted, up to the limit and one more
  std::optional<TimedNote> first_trimmed_;
  size_t trimmed_ = 0;
  bool fitted_any_ = false;
  int64_t wait_shift_ = 0;      // how much earlier every later note comes
  int64_t previous_start_;      // of the last note fitted, once the waits are shortened
  NoteProblems wait_problems_;  // after the octaves' own
};

/// REQUIRES: `melody` by start time, no note overlapping the next (as reduce_chords gives).
QuantizedSong quantize(const std::vector<TimedNote>& melody, const std::string& name,
                       const QuantizeOptions& options);
QuantizedSong quantize(MelodyIntake intake, const std::string& name,
                       const QuantizeOptions& options);

/// The voices of one song quantized together, so that they keep in step: one tempo and one
/// grid for all, chosen by the order above over all their notes (the notes left out and the
/// texts' lengths summed, the start errors over every voice); every voice starts at the
/// song's start (the first note of any voice; time 0 when the silence is kept), with pauses
/// to its first note, and ends where the longest ends, with pauses after its last. All
/// voices move by the same whole octaves, those that leave the fewest of all their notes
/// outside, and a note still outside moves alone; a wait of more than a minute in all voices
/// shrinks in all. Where a voice passes the note limit, every voice ends where it is cut,
/// each voice's first note left out told. A voice with no note to write has no notes.
/// REQUIRES: each voice by start time, no note overlapping the next.
std::vector<QuantizedSong> quantize_voices(const std::vector<std::vector<TimedNote>>& voices,
                                           const std::string& name, const QuantizeOptions& options);

/// "120 notes in, 118 out, 4 pauses; b=125 ...": a report's figures in one line.
std::string describe(const QuantizeReport& report, int tempo);

}  // namespace songpack
