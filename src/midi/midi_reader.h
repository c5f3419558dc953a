// Reads a Standard MIDI File of format 0 or 1 (midi_format.h) into its notes (midi_file.h).
// The bytes come from anyone: every length is checked against the bytes there are, and
// input that breaks the format stops the reading with the offset of the byte at fault.
//
// What it takes in: running status; a note on of velocity 0 as a note off; tempo changes in
// any track, holding for all; SMPTE divisions; time signatures and track names; system
// exclusive and unknown meta events, and chunks of unknown types, skipped; a file wrapped in
// a RIFF "RMID" chunk. A note on for a key already sounding on that channel ends the sounding
// one there; a note that its track leaves sounding ends with the track, and a warning says so.
// A missing end of track is a warning too. Format 2 is refused, and so is a file of more than
// MAX_NOTES notes. The format itself counts at most 65535 tracks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "midi/midi_file.h"

namespace songpack {
namespace midi {

/// The largest file read: far more than any song needs, little enough to hold in memory.
constexpr size_t MAX_FILE_SIZE = 16 * 1024 * 1024;
/// The most notes read, in all tracks together: a piano piece has some ten thousand, and a
/// million keeps what the reading and the import hold well below half a gigabyte. A file of
/// more is refused at the note past it, before the memory for the rest is taken.
constexpr size_t MAX_NOTES = 1000000;

struct ReadError {
  size_t offset = 0;  // the byte at fault, or where the bytes ran out
  std::string what;   // lower case, no final period
};

struct ReadResult {
  bool ok = false;
  File file;        // when ok
  ReadError error;  // when not
};

/// Reads `bytes` as a MIDI file.
ReadResult read_midi(std::string_view bytes);

/// Puts `notes` in the order File::notes has, by start, then track, then pitch, those equal
/// in the order they stand: in place, with 4 bytes a note for their order while it sorts (none
/// when they are in order already, as those of a file of one track mostly are).
void sort_by_start(std::vector<Note>* notes);

/// Whether `bytes` begin as a MIDI file does ("MThd", or a RIFF "RMID" wrapper): the test that
/// tells a MIDI file from a text.
bool looks_like_midi(std::string_view bytes);

}  // namespace midi
}  // namespace songpack
