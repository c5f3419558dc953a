// The MIDI side of song_import.h: a MIDI file's bytes to one song.
#pragma once

#include <string_view>
#include <vector>

#include "import/source_import.h"
#include "midi/midi_file.h"

namespace songpack {

/// Imports `bytes`, which looks_like_midi().
SourceImport import_midi(std::string_view file_name, std::string_view bytes,
                         const ImportOptions& options);

/// The file's tempos in whole beats a minute, 25 to 900, the one that holds longest first.
std::vector<int> source_tempos(const midi::File& file);

}  // namespace songpack
