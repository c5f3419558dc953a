#include "import/octave_fit.h"

#include <cstdlib>

#include "midi/midi_format.h"

namespace songpack {
namespace {

// Far enough to bring any MIDI note into any octave of the notation.
constexpr int MAX_SHIFT = 11;

struct Shift {
  size_t outside = 0;
  double off_centre = 0;
};

Shift try_shift(const std::vector<TimedNote>& notes, int octaves, int low, int high) {
  Shift shift;
  double sum = 0;
  for (const TimedNote& note : notes) {
    int pitch = note.pitch + 12 * octaves;
    if (pitch < low || pitch > high) ++shift.outside;
    sum += pitch;
  }
  if (!notes.empty()) shift.off_centre = std::abs(sum / notes.size() - (low + high) / 2.0);
  return shift;
}

std::string octaves_text(int octaves) {
  int count = std::abs(octaves);
  return std::to_string(count) + (count == 1 ? " octave" : " octaves");
}

}  // namespace

FittedMelody fit_octaves(const std::vector<TimedNote>& notes, const OctaveRange& range,
                         OctaveFit fit) {
  return fit_octaves_by(notes, range, fit, best_octave_shift(notes, range, fit));
}

int best_octave_shift(const std::vector<TimedNote>& notes, const OctaveRange& range,
                      OctaveFit fit) {
  const int low = midi::note_number(range.lowest_octave, 0);
  const int high = midi::note_number(range.highest_octave, 11);
  FittedMelody melody;
  if (fit == OctaveFit::Transpose) {
    Shift best = try_shift(notes, 0, low, high);
    for (int distance = 1; distance <= MAX_SHIFT && best.outside > 0; ++distance) {
      for (int octaves : {distance, -distance}) {
        Shift shift = try_shift(notes, octaves, low, high);
        if (shift.outside < best.outside ||
            (shift.outside == best.outside &&
             std::abs(octaves) == std::abs(melody.transposed_octaves) &&
             shift.off_centre < best.off_centre)) {
          best = shift;
          melody.transposed_octaves = octaves;
        }
      }
    }
  }
  return melody.transposed_octaves;
}

FittedMelody fit_octaves_by(const std::vector<TimedNote>& notes, const OctaveRange& range,
                            OctaveFit fit, int transpose) {
  const int low = midi::note_number(range.lowest_octave, 0);
  const int high = midi::note_number(range.highest_octave, 11);
  FittedMelody melody;
  melody.transposed_octaves = fit == OctaveFit::Transpose ? transpose : 0;
  const std::string range_text = "the octaves written are " + std::to_string(range.lowest_octave) +
                                 " to " + std::to_string(range.highest_octave);
  for (TimedNote note : notes) {
    int source_pitch = note.pitch;
    note.pitch += 12 * melody.transposed_octaves;
    if (note.pitch >= low && note.pitch <= high) {
      melody.notes.push_back(note);
      continue;
    }
    NoteProblem problem{note.number, note.start_us, source_pitch, ""};
    const bool named = melody.problems.names(note.number);
    if (fit == OctaveFit::Omit) {
      if (named) problem.why = "left out: " + range_text;
      melody.problems.add(std::move(problem), "left out outside the octaves");
      ++melody.omitted;
      continue;
    }
    int octaves = 0;
    while (note.pitch + 12 * octaves < low) ++octaves;
    while (note.pitch + 12 * octaves > high) --octaves;
    note.pitch += 12 * octaves;
    if (named) {
      problem.why = std::string("moved ") + (octaves > 0 ? "up " : "down ") +
                    octaves_text(octaves) + ", to " + midi::note_name(note.pitch) + ": " +
                    range_text;
    }
    melody.problems.add(std::move(problem), "moved by octaves on their own");
    melody.notes.push_back(note);
    ++melody.moved;
  }
  return melody;
}

}  // namespace songpack
