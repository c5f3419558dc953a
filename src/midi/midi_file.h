// A Standard MIDI File as read: the notes of every track and channel, each with its start and
// end in microseconds, and what the notes need around them (tempo, time
// signatures, track names, programs). midi_reader.h reads it; midi_format.h has the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace songpack {
namespace midi {

/// How the file counts time: ticks a quarter note, or SMPTE frames and ticks a frame.
struct Division {
  bool smpte = false;
  int ticks_per_quarter = 480;  // when not smpte
  int frames_per_second = 0;    // when smpte: 24, 25, 29 (for 29.97) or 30
  int ticks_per_frame = 0;      // when smpte
};

/// A note as the import holds it, a million of them at most: 24 bytes, its times in
/// microseconds (the reader works out the ticks, then drops them).
struct Note {
  int64_t start_us = 0;
  int64_t end_us = 0;
  uint16_t track = 0;   // from 0, in the file's order
  uint8_t channel = 0;  // from 0; channel 0 is what people call channel 1
  uint8_t pitch = 60;   // the note number, 0 to 127
  uint8_t velocity = 0;
  int8_t program = -1;  // the channel's program when the note started, -1 before any
  /// Still sounding when its track ended: it ends there.
  bool ended_by_track_end = false;
};

struct TempoChange {
  uint64_t tick = 0;
  uint32_t us_per_quarter = 0;
  size_t track = 0;
};

struct TimeSignature {
  uint64_t tick = 0;
  int numerator = 4;
  int denominator = 4;
  size_t track = 0;
};

struct Track {
  std::string name;  // the first track name event's text; empty when there is none
  uint64_t end_tick = 0;
  int64_t end_us = 0;
  size_t notes = 0;
};

/// Something in the file that the reading got past but that the reader should hear about,
/// at `offset`, a byte of the file.
struct Warning {
  size_t offset = 0;
  std::string what;
};

struct File {
  int format = 0;
  Division division;
  std::vector<Track> tracks;
  /// Every note of every track, by start time, then track, then pitch.
  std::vector<Note> notes;
  /// By tick; the tempo before the first is DEFAULT_TEMPO_US. Empty with SMPTE division,
  /// where the tempo does not set the time.
  std::vector<TempoChange> tempos;
  std::vector<TimeSignature> time_signatures;
  std::vector<Warning> warnings;
  /// The end of the longest track.
  uint64_t end_tick = 0;
  int64_t end_us = 0;
};

}  // namespace midi
}  // namespace songpack
