// What an import of notes shares, whether it makes a song of one voice (midi_import.h) or of
// several (voices_import.h): where the notes come from, how a part of them is named in
// messages and headers, and the quantizer's options as the import's options set them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import/chord_reduction.h"
#include "import/melody_voice.h"
#include "import/quantizer.h"
#include "import/source_import.h"
#include "midi/midi_file.h"

namespace songpack {

/// What an import of notes needs to know beyond them, where they come from a MIDI file or
/// from a notation read into one (an ABC tune).
struct NoteSource {
  std::string title;                // the song's name, unless the options give one
  std::vector<int> tempos;          // the source's own tempos, the longest held first
  std::vector<std::string> labels;  // per track, how its voice is known ("voice S"), or ""
  size_t line = 0;                  // where the song starts in the file, for messages
  std::string origin;               // after the file's name: ", tune 3"
};

/// Gives `voice` the label its track has in `source`, if any.
void label_voice(const NoteSource& source, VoiceSummary* voice);

/// The song's name: the options', the source's title, or the file's stem.
std::string song_title(std::string_view file_name, const ImportOptions& options,
                       const NoteSource& source);

/// The quantizer's options for `file` as `options` ask, with the source's tempos.
QuantizeOptions quantize_options(const ImportOptions& options, const midi::File& file,
                                 const NoteSource& source);

}  // namespace songpack
