// A song of several voices from a MIDI file's or an ABC tune's notes (`songlib import
// --voices N`): up to N parts (part_choice.h), each reduced to one note at a time as a song
// of one voice is (chord_reduction.h), the notes of chords their voices leave out spread
// over the voices that have no part of their own, highest first (spare_voices.h), and all
// the voices quantized together (quantize_voices in quantizer.h), so that they share one
// tempo and one grid, start together and end together. Each voice becomes a song, told and
// named as a voice of the group (voice 1 the melody, the last the bass), and the songs follow
// one another in the import's songs, voice 1 first.
#pragma once

#include <string_view>

#include "import/note_source.h"
#include "import/source_import.h"
#include "midi/midi_file.h"

namespace songpack {

/// The songs of the voices of `notes`, as above, each told in `result`'s messages and added
/// to its songs. Returns false, having said why, when the notes give one voice only (one
/// part, and no chord to spread): the caller then imports a song of one voice.
bool import_voices(std::string_view file_name, const midi::File& notes,
                   const ImportOptions& options, const NoteSource& source, SourceImport* result);

}  // namespace songpack
