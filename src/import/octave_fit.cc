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

// `each(visit)` calls visit(pitch, count) for the melody's pitches; the sum of whole pitches
// is exact in a double, so the order they come in does not matter.
template <class Each>
Shift try_shift(const Each& each, int octaves, int low, int high) {
  Shift shift;
  double sum = 0;
  size_t count = 0;
  each([&](int source_pitch, size_t times) {
    int pitch = source_pitch + 12 * octaves;
    if (pitch < low || pitch > high) shift.outside += times;
    sum += static_cast<double>(pitch) * static_cast<double>(times);
    count += times;
  });
  if (count) shift.off_centre = std::abs(sum / count - (low + high) / 2.0);
  return shift;
}

template <class Each>
int best_shift(const Each& each, const OctaveRange& range, OctaveFit fit) {
  const int low = midi::note_number(range.lowest_octave, 0);
  const int high = midi::note_number(range.highest_octave, 11);
  int transposed_octaves = 0;
  if (fit == OctaveFit::Transpose) {
    Shift best = try_shift(each, 0, low, high);
    for (int distance = 1; distance <= MAX_SHIFT && best.outside > 0; ++distance) {
      for (int octaves : {distance, -distance}) {
        Shift shift = try_shift(each, octaves, low, high);
        if (shift.outside < best.outside ||
            (shift.outside == best.outside && std::abs(octaves) == std::abs(transposed_octaves) &&
             shift.off_centre < best.off_centre)) {
          best = shift;
          transposed_octaves = octaves;
        }
      }
    }
  }
  return transposed_octaves;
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
  return best_shift(
      [&](const auto& visit) {
        for (const TimedNote& note : notes) visit(note.pitch, 1);
      },
      range, fit);
}

int best_octave_shift(const std::vector<std::vector<TimedNote>>& voices, const OctaveRange& range,
                      OctaveFit fit) {
  return best_shift(
      [&](const auto& visit) {
        for (const std::vector<TimedNote>& voice : voices) {
          for (const TimedNote& note : voice) visit(note.pitch, 1);
        }
      },
      range, fit);
}

int best_octave_shift(const PitchCounts& pitches, const OctaveRange& range, OctaveFit fit) {
  return best_shift(
      [&](const auto& visit) {
        for (int pitch = 0; pitch < static_cast<int>(pitches.size()); ++pitch) {
          if (pitches[pitch]) visit(pitch, pitches[pitch]);
        }
      },
      range, fit);
}

OctaveFitter::OctaveFitter(const OctaveRange& range, OctaveFit fit, int transpose)
    : low_(midi::note_number(range.lowest_octave, 0)),
      high_(midi::note_number(range.highest_octave, 11)),
      fit_(fit),
      transposed_octaves_(fit == OctaveFit::Transpose ? transpose : 0),
      range_text_("the octaves written are " + std::to_string(range.lowest_octave) + " to " +
                  std::to_string(range.highest_octave)) {}

bool OctaveFitter::fit(TimedNote* note) {
  int source_pitch = note->pitch;
  note->pitch += 12 * transposed_octaves_;
  if (note->pitch >= low_ && note->pitch <= high_) return true;
  NoteProblem problem{note->number, note->start_us, source_pitch, ""};
  const bool named = problems_.names(note->number);
  if (fit_ == OctaveFit::Omit) {
    if (named) problem.why = "left out: " + range_text_;
    problems_.add(std::move(problem), "left out outside the octaves");
    ++omitted_;
    return false;
  }
  int octaves = 0;
  while (note->pitch + 12 * octaves < low_) ++octaves;
  while (note->pitch + 12 * octaves > high_) --octaves;
  note->pitch += 12 * octaves;
  if (named) {
    problem.why = std::string("moved ") + (octaves > 0 ? "up " : "down ") + octaves_text(octaves) +
                  ", to " + midi::note_name(note->pitch) + ": " + range_text_;
  }
  problems_.add(std::move(problem), "moved by octaves on their own");
  ++moved_;
  return true;
}

FittedMelody fit_octaves_by(const std::vector<TimedNote>& notes, const OctaveRange& range,
                            OctaveFit fit, int transpose) {
  OctaveFitter fitter(range, fit, transpose);
  FittedMelody melody;
  for (TimedNote note : notes) {
    if (fitter.fit(&note)) melody.notes.push_back(note);
  }
  melody.transposed_octaves = fitter.transposed_octaves();
  melody.moved = fitter.moved();
  melody.omitted = fitter.omitted();
  melody.problems = fitter.problems();
  return melody;
}

}  // namespace songpack
