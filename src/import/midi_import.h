// The MIDI side of song_import.h: a MIDI file's bytes to one song.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/source_import.h"
#include "midi/midi_file.h"

namespace songpack {

/// Imports `bytes`, which looks_like_midi().
SourceImport import_midi(std::string_view file_name, std::string_view bytes,
                         const ImportOptions& options);

/// What an import of notes needs to know beyond them, where they come from a MIDI file or
/// from a notation read into one (an ABC tune).
struct NoteSource {
  std::string title;                // the song's name, unless the options give one
  std::vector<int> tempos;          // the source's own tempos, the longest held first
  std::vector<std::string> labels;  // per track, how its voice is known ("voice S"), or ""
  size_t line = 0;                  // where the song starts in the file, for messages
  std::string origin;               // after the file's name: ", tune 3"
};

/// The song of `notes`, as a MIDI file's is made: the voice, its chords, octaves and grid,
/// each told in `result`'s messages, and the song added to its songs.
void import_notes(std::string_view file_name, const midi::File& notes, const ImportOptions& options,
                  const NoteSource& source, SourceImport* result);

/// The file's tempos in whole beats a minute, 25 to 900, the one that holds longest first.
std::vector<int> source_tempos(const midi::File& file);

}  // namespace songpack
