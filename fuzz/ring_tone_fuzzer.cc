// Any bytes as a ring tone collection: the repair must neither crash nor take unbounded
// time; a song it reads must parse, a writing-only repair must keep the music the parser
// reads where it read the song before, and what the import writes must be parsed, fit for a
// header, and in the portable form a text the portable check has nothing to say about.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/portable_check.h"
#include "import/ring_tone_repair.h"
#include "import/song_header.h"
#include "import/song_import.h"
#include "notation/rtttl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size < 512) {
    for (bool portable : {true, false}) {
      songpack::RepairOptions options;
      options.portable = portable;
      songpack::RepairedSong song = songpack::repair_ring_tone(bytes, options);
      if (!song.ok) continue;
      songpack::RtttlParse after = songpack::parse_rtttl(song.text);
      if (!after.ok) abort();
      // A song the parser takes as it is, repaired as written, is left as it is.
      songpack::RtttlParse before = songpack::parse_rtttl(bytes);
      if (!portable && before.ok && song.text != bytes) abort();
    }
  }
  for (songpack::TextForm form : {songpack::TextForm::Portable, songpack::TextForm::AsWritten}) {
    songpack::ImportOptions options;
    options.form = form;
    songpack::SourceImport source = songpack::import_source("tones.txt", bytes, options);
    for (const songpack::ImportedSong& song : source.songs) {
      if (!songpack::parse_rtttl(song.text).ok) abort();
      if (songpack::header_unsafe_byte(song.text)) abort();
      if (form == songpack::TextForm::Portable &&
          !songpack::check_portable(song.text).notes.empty()) {
        abort();
      }
    }
  }
  return 0;
}
