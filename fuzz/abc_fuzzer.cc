// Any bytes as an ABC file: the reader and the import must neither crash nor read out of
// bounds nor take unbounded time, and what they give must hold: each voice's notes by start,
// each ending after it starts, and imported songs parsed, fit for a header, and in the
// portable form a text the portable check has nothing to say about.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/abc_tune.h"
#include "import/portable_check.h"
#include "import/song_header.h"
#include "import/song_import.h"
#include "notation/rtttl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const songpack::AbcTune& tune : songpack::read_abc("tune.abc", bytes)) {
    for (const songpack::AbcVoice& voice : tune.voices) {
      for (size_t i = 0; i < voice.notes.size(); ++i) {
        if (voice.notes[i].end_us < voice.notes[i].start_us) abort();
        if (i && voice.notes[i].start_us < voice.notes[i - 1].start_us) abort();
      }
    }
  }
  for (songpack::TextForm form : {songpack::TextForm::Portable, songpack::TextForm::AsWritten}) {
    songpack::ImportOptions options;
    options.form = form;
    songpack::SourceImport source = songpack::import_source("tune.abc", bytes, options);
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
