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

std::string voice_origin(const VoiceSummary& voice) {
  if (!voice.label.empty()) {
    return voice.label + (voice.track_name.empty() || voice.track_name == voice.label
                              ? ""
                              : " \"" + printable(voice.track_name) + "\"");
  }
  std::string text = voice.track ? "track " + std::to_string(voice.track) : "all tracks";
  if (!voice.track_name.empty()) text += " \"" + printable(voice.track_name) + "\"";
  return text + (voice.channel ? ", channel " + std::to_string(voice.channel) : "");
}

const char* chord_rule_text(ChordRule rule) {
  switch (rule) {
    case ChordRule::Highest:
      return "the highest";
    case ChordRule::Lowest:
      return "the lowest";
    case ChordRule::Latest:
      return "the latest started";
  }
  return "";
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
