// Any bytes as a MIDI file: the reader and the import must neither crash nor read out of
// bounds nor take unbounded time, and what they give must hold: notes inside the file's
// tracks, ending after they start, and imported songs in the portable form, parsed, and
// fit for a header.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/portable_check.h"
#include "import/song_header.h"
#include "import/song_import.h"
#include "midi/midi_reader.h"
#include "notation/rtttl.h"

namespace {

void check_song(const songpack::ImportedSong& song, bool portable) {
  if (!songpack::parse_rtttl(song.text).ok) abort();
  if (songpack::header_unsafe_byte(song.text)) abort();
  if (portable && !songpack::check_portable(song.text).notes.empty()) abort();
  const songpack::QuantizeReport& report = *song.report;
  if (report.max_start_error_ms > report.grid_ms / 2 + 1e-6) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  songpack::midi::ReadResult read = songpack::midi::read_midi(bytes);
  if (!read.ok) {
    if (read.error.offset > size || read.error.what.empty()) abort();
    return 0;
  }
  for (const songpack::midi::Note& note : read.file.notes) {
    if (note.track >= read.file.tracks.size() || note.channel > 15 || note.pitch > 127) abort();
    if (note.end_us < note.start_us) abort();
  }
  songpack::ImportOptions portable;
  for (const songpack::ImportedSong& song :
       songpack::import_source("f.mid", bytes, portable).songs) {
    check_song(song, true);
  }
  songpack::ImportOptions as_written;
  as_written.form = songpack::TextForm::AsWritten;
  as_written.keep_silence = true;
  as_written.chords = songpack::ChordRule::Latest;
  for (const songpack::ImportedSong& song :
       songpack::import_source("f.mid", bytes, as_written).songs) {
    check_song(song, false);
  }
  return 0;
}
