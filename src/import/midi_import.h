// The MIDI side of song_import.h: a MIDI file's bytes to one song.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/note_source.h"
#include "import/source_import.h"
#include "midi/midi_file.h"
#include "midi/midi_reader.h"

namespace songpack {

/// Imports `bytes`, which looks_like_midi().
SourceImport import_midi(std::string_view file_name, std::string_view bytes,
                         const ImportOptions& options);
/// Imports a MIDI file as read_midi() read it.
SourceImport import_midi(std::string_view file_name, const midi::ReadResult& read,
                         const ImportOptions& options);

/// The song of `notes`, as a MIDI file's is made: the voice, its chords, octaves and grid,
/// each told in `result`'s messages, and the song added to its songs; with options.voices
/// of 2 or more, the songs of its voices (voices_import.h), unless it has one to take.
void import_notes(std::string_view file_name, const midi::File& notes, const ImportOptions& options,
                  const NoteSource& source, SourceImport* result);

/// The file's tempos in whole beats a minute, 25 to 900, the one that holds longest first.
std::vector<int> source_tempos(const midi::File& file);

}  // namespace songpack
