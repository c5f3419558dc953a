// What an import of one file is asked for and what it gives: its options, and the songs and
// messages it made of the file, from a MIDI file or a ring tone collection alike.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "import/chord_reduction.h"
#include "import/melody_voice.h"
#include "import/portable_check.h"
#include "import/portable_rewrite.h"
#include "import/quantizer.h"
#include "midi/midi_writer.h"

namespace songpack {

enum class TextForm {
  Portable,   // the portable form: classic tempos, octaves 4 to 7, names of 10 bytes...
  AsWritten,  // a collection's songs as they stand; a MIDI file's at any tempo the limit
              // allows, octaves 4 to 8
};

struct ImportOptions {
  TextForm form = TextForm::Portable;
  /// Notes and pauses a song may hold, 0 for no limit: a MIDI file's song in either form, a
  /// collection's in the portable form (as written, a collection's songs stay whole).
  size_t max_notes = PORTABLE_NOTE_LIMIT;

  /// Collections: import a song the parser refuses as it is written, with its error.
  bool keep_refused = false;

  /// MIDI files and ABC tunes.
  VoiceSelector voice;
  std::string abc_voice;  // an ABC tune's voice by its id or number; empty for the melody
  /// The voices of a song of several voices (voices_import.h), 1 for a song of one; and the
  /// parts that make them, in order (none: chosen), or an ABC tune's voices by id or number.
  size_t voices = 1;
  std::vector<VoiceSelector> parts;
  std::vector<std::string> abc_voices;
  ChordRule chords = ChordRule::Highest;
  std::string name;                      // the song's name; empty for the file's own or its stem
  int tempo = 0;                         // the tempo to write, or 0 to choose
  int fastest_tempo = BYTE_TEMPO_LIMIT;  // the fastest to choose, at most 900
  OctaveFit octave_fit = OctaveFit::Transpose;
  bool keep_silence = false;  // the silence before the first note and after the last
  double tolerance_ms = 1;    // start errors closer than this are equal (quantizer.h)
};

struct ImportedSong {
  std::string text;      // the song, as the header will hold it
  std::string origin;    // "minuet.mid, track 2 \"Flute\", channel 1" or "tunes.txt, line 4"
  size_t line = 0;       // in a collection, from 1
  bool refused = false;  // kept though the parser refuses it
  std::vector<PortableChange> changes;           // what the portable form changed
  std::shared_ptr<const QuantizeReport> report;  // from a MIDI file or ABC, else none
  /// Of a song of several voices: this one's number, from 1, and how many there are; 0 for
  /// a song of one voice. Its voices follow one another in SourceImport::songs.
  int voice = 0;
  int voices = 0;
};

struct SourceImport {
  std::vector<ImportedSong> songs;
  std::vector<Diagnostic> messages;
  bool midi = false;
  std::optional<VoiceSummary> voice;       // the voice taken from a MIDI file
  std::vector<VoiceSummary> other_voices;  // and the others it has
};

}  // namespace songpack
