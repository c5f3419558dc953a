// How many notes a MIDI file holds, counted without holding them: the page refuses a file of
// more than it can read in a browser tab's memory before reading it, so that the import never
// starts on it.
#pragma once

#include <cstddef>
#include <string_view>

namespace songpack {

/// The most notes the page reads of a MIDI file: a piano piece has some ten thousand, and a
/// million are read and imported in about a second in the page, well within what a tab has.
constexpr size_t PAGE_MIDI_NOTE_LIMIT = 1000000;

/// The note ons of a velocity above 0 in the track chunks of `bytes`, a MIDI file, or one in a
/// RIFF "RMID" wrapper: the notes the reader would make. The count stops at the first byte
/// that breaks the format, where the reader stops and says why.
size_t count_midi_notes(std::string_view bytes);

}  // namespace songpack
