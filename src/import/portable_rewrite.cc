#include "import/portable_rewrite.h"

#include <algorithm>
#include <cmath>

#include "import/song_text.h"

namespace songpack {
namespace {

std::string times(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool has_32nds(const RtttlSong& song) {
  for (const RtttlNote& note : song.notes) {
    if (note.duration >= 32) return true;
  }
  return false;
}

// Halves a tempo above 255 while every duration value can double, then takes the nearest
// classic tempo.
std::string portable_tempo(RtttlSong* song) {
  const int old_tempo = song->tempo;
  double tempo = old_tempo;
  int halvings = 0;
  while (tempo > BYTE_TEMPO_LIMIT && !has_32nds(*song)) {
    tempo /= 2;
    for (RtttlNote& note : song->notes) note.duration *= 2;
    song->default_duration = std::min(song->default_duration * 2, 32);
    ++halvings;
  }
  song->tempo = tempo == std::floor(tempo) && is_classic_tempo(static_cast<int>(tempo)) &&
                        tempo <= BYTE_TEMPO_LIMIT
                    ? static_cast<int>(tempo)
                    : nearest_classic_tempo(tempo);
  std::string what = "b=" + std::to_string(old_tempo) + " became b=" + std::to_string(song->tempo);
  if (halvings) {
    what += ", every note's duration value " +
            (halvings == 1 ? std::string("doubled") : "times " + std::to_string(1 << halvings));
  }
  double change = song->tempo / tempo - 1;
  long percent = std::lround(std::fabs(change) * 100);
  if (percent == 0) return what + ": the song plays at the speed it had";
  return what + ": the song plays " + std::to_string(percent) + "% " +
         (change > 0 ? "faster" : "slower");
}

std::string portable_octaves(RtttlSong* song) {
  bool reaches_lowest = false;
  size_t highest = 0;
  for (const RtttlNote& note : song->notes) {
    if (note.semitone < 0) continue;
    if (note.octave <= PORTABLE_LOWEST_OCTAVE) reaches_lowest = true;
    if (note.octave > PORTABLE_HIGHEST_OCTAVE) ++highest;
  }
  if (highest == 0) return "the default octave, o=8, became one in 4 to 7";
  if (!reaches_lowest) {
    for (RtttlNote& note : song->notes) {
      if (note.semitone >= 0) --note.octave;
    }
    if (song->default_octave > PORTABLE_LOWEST_OCTAVE) --song->default_octave;
    return "the song moved down an octave: octave 8 is beyond many players";
  }
  for (RtttlNote& note : song->notes) {
    if (note.semitone >= 0 && note.octave > PORTABLE_HIGHEST_OCTAVE) --note.octave;
  }
  return times(highest, "note", "notes") +
         " of octave 8 moved down to octave 7: the song also reaches down to octave 4";
}

}  // namespace

PortableRewrite rewrite_portable(std::string_view text, size_t note_limit) {
  RtttlParse parse = parse_rtttl(text);
  if (!parse.ok) {
    PortableRewrite rewrite;
    rewrite.error = parse.error;
    return rewrite;
  }
  return rewrite_portable(text, std::move(parse.song), note_limit);
}

PortableRewrite rewrite_portable(std::string_view text, RtttlSong song, size_t note_limit) {
  PortableRewrite rewrite;
  rewrite.ok = true;
  bool tempo_done = false;
  for (const PortableNote& note : check_portable(text, note_limit).notes) {
    std::string what;
    PortableRule rule = note.rule;
    switch (note.rule) {
      case PortableRule::Blank:
        what = times(note.count, "blank", "blanks") + " left out";
        break;
      case PortableRule::Capital:
        what = times(note.count, "capital", "capitals") + " written in lower case";
        break;
      case PortableRule::LetterH:
        what = times(note.count, "'h'", "'h's") + " written as 'b'";
        break;
      case PortableRule::DotBeforeOctave:
        what = times(note.count, "dot", "dots") + " moved after the octave";
        break;
      case PortableRule::SettingsOrder:
      case PortableRule::SettingMissing:
        what = "the settings written as d=" + std::to_string(song.default_duration) +
               ",o=" + std::to_string(song.default_octave) + ",b=" + std::to_string(song.tempo);
        break;
      case PortableRule::NameLength:
        song.name = cut_song_name(song.name, PORTABLE_NAME_SIZE);
        what = "the name cut to \"" + song.name + "\"";
        break;
      case PortableRule::TempoOver255:
      case PortableRule::TempoNotClassic:
        if (tempo_done) continue;
        rule = song.tempo > BYTE_TEMPO_LIMIT ? PortableRule::TempoOver255
                                             : PortableRule::TempoNotClassic;
        what = portable_tempo(&song);
        tempo_done = true;
        break;
      case PortableRule::OctaveOutside:
        what = portable_octaves(&song);
        break;
      case PortableRule::TooManyNotes:
        what = "the song ends after " + std::to_string(note_limit) +
               " notes and pauses: the other " + std::to_string(song.notes.size() - note_limit) +
               " are left out";
        song.notes.resize(note_limit);
        break;
      default:
        continue;
    }
    rewrite.changes.push_back({rule, what});
  }
  // A default that the changes left out of range: the shortest text's.
  if (song.default_octave > PORTABLE_HIGHEST_OCTAVE) {
    int duration = song.default_duration;
    choose_defaults(&song);
    song.default_duration = duration;
  }
  rewrite.text = song_text(song);
  return rewrite;
}

}  // namespace songpack
