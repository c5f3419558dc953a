// The import and export that `songlib import`, `songlib export` and `songlib check
// --portable` stand on: bytes and options in, songs, MIDI bytes or notes and messages out.
// Nothing here reads or writes a file or prints.
//
// An import takes a MIDI file (known by its first bytes, midi_reader.h) or else a ring tone
// collection (ring_tone_collection.h), and gives songs in the portable form unless the
// caller wants them as written. From a MIDI file: the voice (melody_voice.h), one note at a
// time (chord_reduction.h), the octaves (octave_fit.h), the grid and tempo (quantizer.h).
// The songs then go to plan_import (import_plan.h) with the list's lines, and the command
// carries out the plan.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "import/import_plan.h"
#include "import/portable_check.h"
#include "import/source_import.h"
#include "midi/midi_writer.h"

namespace songpack {

/// Imports the file `file_name` holding `bytes`: a MIDI file or a ring tone collection.
SourceImport import_source(std::string_view file_name, std::string_view bytes,
                           const ImportOptions& options = {});

/// As import_source(), but the import takes the bytes: a MIDI file's go as soon as its notes
/// are read, so that the file and the notes made of it are not held with the rest of the
/// import's work.
SourceImport import_source_taking(std::string_view file_name, std::string bytes,
                                  const ImportOptions& options = {});

/// The songs of an import, as plan_import takes them; from a SourceImport given up, its texts
/// are moved rather than copied.
std::vector<SongToWrite> songs_to_write(const SourceImport& source, std::string_view file_name);
std::vector<SongToWrite> songs_to_write(SourceImport&& source, std::string_view file_name);

struct SongExport {
  bool ok = false;
  std::string midi;  // the file's bytes, when ok
  std::vector<Diagnostic> messages;
};

/// The song `text` (from `file_name`, for messages) as a MIDI file (midi_writer.h).
SongExport export_song(std::string_view file_name, std::string_view text,
                       const midi::SongOptions& options = {});

/// The portable check's notes on `text` as warnings about `file_name`: at `line` and the
/// column of each note's byte counted from `column` (the text's first byte), or, with no
/// line, naming the byte.
std::vector<Diagnostic> portable_messages(std::string_view file_name, std::string_view text,
                                          size_t line = 0, size_t column = 1);

}  // namespace songpack
