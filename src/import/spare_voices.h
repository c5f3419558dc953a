// The voices of a song of several voices that no part of the source has to itself: they take
// the notes of chords that the parts' own voices leave out (chord_reduction.h), so that a
// chord is spread over the voices, highest first. A note goes to the first spare voice that
// is free from its start to its end; a voice whose note before it ends at most a chord's
// window (CHORD_WINDOW_US) after that start is free, and that note is cut to end where the
// new one starts, as a melody's legato note is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "import/timed_note.h"

namespace songpack {

class SpareVoices {
 public:
  SpareVoices(size_t count, int64_t window_us) : lines_(count), window_us_(window_us) {}

  /// The index of the spare voice that takes `note`, or nothing when none is free.
  std::optional<size_t> take(const TimedNote& note);

  /// Each spare voice's notes, by start, none overlapping the next.
  const std::vector<std::vector<TimedNote>>& lines() const { return lines_; }
  size_t count() const { return lines_.size(); }

 private:
  std::vector<std::vector<TimedNote>> lines_;
  int64_t window_us_;
};

}  // namespace songpack
