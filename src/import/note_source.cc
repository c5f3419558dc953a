#include "import/note_source.h"

#include "import/song_text.h"
#include "io/path_names.h"
#include "io/status.h"

namespace songpack {

void label_voice(const NoteSource& source, VoiceSummary* voice) {
  if (voice->track > 0 && voice->track <= source.labels.size()) {
    voice->label = source.labels[voice->track - 1];
  }
}

std::string song_title(std::string_view file_name, const ImportOptions& options,
                       const NoteSource& source) {
  return !options.name.empty()   ? options.name
         : !source.title.empty() ? source.title
                                 : file_stem(file_name);
}

QuantizeOptions quantize_options(const ImportOptions& options, const midi::File& file,
                                 const NoteSource& source) {
  QuantizeOptions quantize;
  bool portable = options.form == TextForm::Portable;
  quantize.tempos = portable ? TempoSet::Classic : TempoSet::Any;
  quantize.fastest_tempo = options.fastest_tempo;
  quantize.tempo = options.tempo;
  quantize.octaves = {PORTABLE_LOWEST_OCTAVE, portable ? PORTABLE_HIGHEST_OCTAVE : 8};
  quantize.octave_fit = options.octave_fit;
  quantize.max_notes = options.max_notes;
  quantize.tolerance_us = options.tolerance_ms * 1000;
  quantize.keep_silence = options.keep_silence;
  quantize.end_us = file.end_us;
  quantize.source_tempos = source.tempos;
  return quantize;
}

}  // namespace songpack
