// The ABC side of song_import.h: each tune of an ABC file (abc_tune.h) to a song, as a MIDI
// file's notes are made one: its voices scored for the melody (melody_voice.h) unless
// ImportOptions::abc_voice names one, its chords' top notes, its octaves and its grid, each
// told as a MIDI file's are, at the tune's X: line.
#pragma once

#include <string_view>

#include "import/source_import.h"

namespace songpack {

/// Imports `bytes`, which looks_like_abc().
SourceImport import_abc(std::string_view file_name, std::string_view bytes,
                        const ImportOptions& options);

}  // namespace songpack
