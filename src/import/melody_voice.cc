#include "import/melody_voice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numeric>

#include "import/chord_reduction.h"
#include "io/status.h"
#include "midi/midi_format.h"

namespace songpack {
namespace {

// An overlap shorter than this, or than a quarter of the later note, is legato, not a chord.
constexpr int64_t LEGATO_OVERLAP_US = 30000;
// General MIDI's programs, from 0 as the file has them.
constexpr int FIRST_BASS_PROGRAM = 32, LAST_BASS_PROGRAM = 39;
constexpr int FIRST_VOICE_PROGRAM = 52, LAST_VOICE_PROGRAM = 54;
constexpr int FIRST_LEAD_PROGRAM = 80, LAST_LEAD_PROGRAM = 87;
constexpr int KEYS = 128;
// A move of at most this many semitones is a step.
constexpr int STEP = 2;

constexpr const char* MELODY_WORDS[] = {"soprano", "melod", "voice", "vocal", "lead",  "solo",
                                        "sing",    "tune",  "theme", "choir", "treble"};
constexpr const char* HARMONY_WORDS[] = {"alto",   "tenor",  "bariton", "bass",
                                         "accomp", "harmon", "chord",   "pad",
                                         "rhythm", "drum",   "perc",    "left hand"};

bool is_percussion(int channel) { return channel == midi::PERCUSSION_CHANNEL + 1; }

template <size_t N>
bool name_says(const std::string& lower, const char* const (&words)[N]) {
  for (const char* word : words) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

VoiceRole role_of_name(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int role = (name_says(lower, MELODY_WORDS) ? 1 : 0) - (name_says(lower, HARMONY_WORDS) ? 1 : 0);
  return static_cast<VoiceRole>(role);
}

VoiceRole role_of_program(int program) {
  if (program >= FIRST_BASS_PROGRAM && program <= LAST_BASS_PROGRAM) return VoiceRole::Harmony;
  if ((program >= FIRST_VOICE_PROGRAM && program <= LAST_VOICE_PROGRAM) ||
      (program >= FIRST_LEAD_PROGRAM && program <= LAST_LEAD_PROGRAM)) {
    return VoiceRole::Melody;
  }
  return VoiceRole::Unknown;
}

// The notes of one voice, as indices into the file's notes, by start time.
struct VoiceNotes {
  size_t track = 0;  // from 1
  int channel = 0;   // from 1
  std::vector<uint32_t> notes;
};

// Every voice that has notes, in the file's order: one stable sort of the notes by voice.
std::vector<VoiceNotes> group_by_voice(const midi::File& file) {
  auto key = [&](uint32_t i) {
    return file.notes[i].track * midi::CHANNELS + static_cast<size_t>(file.notes[i].channel);
  };
  std::vector<uint32_t> order(file.notes.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  std::vector<VoiceNotes> voices;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i == 0 || key(order[i]) != key(order[i - 1])) {
      const midi::Note& note = file.notes[order[i]];
      voices.push_back({note.track + 1, note.channel + 1, {}});
    }
    voices.back().notes.push_back(order[i]);
  }
  return voices;
}

std::vector<midi::Note> notes_at(const midi::File& file, const std::vector<uint32_t>& indices) {
  std::vector<midi::Note> notes;
  notes.reserve(indices.size());
  for (uint32_t i : indices) notes.push_back(file.notes[i]);
  return notes;
}

// The share of its top line's moves that are steps, and the top line's mean pitch.
void measure_top_line(const std::vector<midi::Note>& notes, VoiceSummary* voice) {
  Melody top = reduce_chords(notes, ChordRule::Highest);
  size_t steps = 0;
  double sum = 0;
  for (size_t i = 0; i < top.notes.size(); ++i) {
    sum += top.notes[i].pitch;
    if (i > 0 && std::abs(top.notes[i].pitch - top.notes[i - 1].pitch) <= STEP) ++steps;
  }
  voice->steps = top.notes.size() < 2 ? 0 : static_cast<double>(steps) / (top.notes.size() - 1);
  voice->top_mean_pitch = top.notes.empty() ? 0 : sum / top.notes.size();
}

VoiceSummary summarize(const midi::File& file, const VoiceNotes& voice) {
  VoiceSummary summary;
  summary.track = voice.track;
  summary.channel = voice.channel;
  if (voice.track > 0 && voice.track <= file.tracks.size()) {
    summary.track_name = file.tracks[voice.track - 1].name;
  }
  summary.notes = voice.notes.size();
  if (voice.notes.empty()) return summary;
  const midi::Note& first = file.notes[voice.notes[0]];
  summary.lowest = summary.highest = first.pitch;
  summary.program = first.program;
  double sum = 0;
  size_t alone = 0;
  int64_t sounding_until = INT64_MIN;
  for (uint32_t i : voice.notes) {
    const midi::Note& note = file.notes[i];
    summary.lowest = std::min(summary.lowest, note.pitch);
    summary.highest = std::max(summary.highest, note.pitch);
    sum += note.pitch;
    int64_t overlap_allowed = std::max(LEGATO_OVERLAP_US, (note.end_us - note.start_us) / 4);
    if (sounding_until <= note.start_us + overlap_allowed) ++alone;
    sounding_until = std::max(sounding_until, note.end_us);
  }
  summary.mean_pitch = sum / voice.notes.size();
  summary.alone = static_cast<double>(alone) / voice.notes.size();
  summary.name_role = role_of_name(summary.track_name);
  summary.program_role = role_of_program(summary.program);
  if (!is_percussion(voice.channel)) measure_top_line(notes_at(file, voice.notes), &summary);
  return summary;
}

// One sweep over the starts and ends of every note but the percussion's: for each voice, the
// time it sounds, the time one note of it sounds alone, and the time it holds the highest
// note sounding. Of voices on one highest key, the first in the file's order holds it.
void measure_time(const midi::File& file, const std::vector<VoiceNotes>& voices,
                  std::vector<VoiceSummary>* summaries) {
  struct Event {
    int64_t time;
    uint32_t voice;
    uint8_t pitch;
    bool start;
  };
  std::vector<Event> events;
  for (uint32_t v = 0; v < voices.size(); ++v) {
    if (is_percussion(voices[v].channel)) continue;
    for (uint32_t i : voices[v].notes) {
      const midi::Note& note = file.notes[i];
      if (note.end_us <= note.start_us) continue;  // sounds for no time
      uint8_t pitch = static_cast<uint8_t>(note.pitch);
      events.push_back({note.start_us, v, pitch, true});
      events.push_back({note.end_us, v, pitch, false});
    }
  }
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.time != b.time ? a.time < b.time : a.start < b.start;  // ends first
  });
  const size_t count = voices.size();
  std::vector<int64_t> last(count, 0), sounding(count, 0), alone(count, 0), on_top(count, 0);
  std::vector<uint32_t> notes_sounding(count, 0);
  std::array<std::map<uint32_t, uint32_t>, KEYS> at_key;  // voice, its notes on the key
  std::array<uint64_t, 2> keys_sounding = {0, 0};
  int64_t now = events.empty() ? 0 : events[0].time;
  for (const Event& event : events) {
    if (event.time > now && (keys_sounding[0] | keys_sounding[1])) {
      int top = keys_sounding[1] ? 64 + 63 - __builtin_clzll(keys_sounding[1])
                                 : 63 - __builtin_clzll(keys_sounding[0]);
      on_top[at_key[top].begin()->first] += event.time - now;
    }
    now = event.time;
    const uint32_t v = event.voice;
    if (notes_sounding[v] > 0) sounding[v] += now - last[v];
    if (notes_sounding[v] == 1) alone[v] += now - last[v];
    last[v] = now;
    std::map<uint32_t, uint32_t>& here = at_key[event.pitch];
    if (event.start) {
      ++notes_sounding[v];
      ++here[v];
    } else {
      --notes_sounding[v];
      auto found = here.find(v);
      if (--found->second == 0) here.erase(found);
    }
    uint64_t bit = uint64_t{1} << (event.pitch % 64);
    if (here.empty()) {
      keys_sounding[event.pitch / 64] &= ~bit;
    } else {
      keys_sounding[event.pitch / 64] |= bit;
    }
  }
  for (size_t v = 0; v < count; ++v) {
    if (sounding[v] <= 0) continue;
    (*summaries)[v].on_top = static_cast<double>(on_top[v]) / sounding[v];
    (*summaries)[v].one_sounding = static_cast<double>(alone[v]) / sounding[v];
  }
}

double melody_score(const VoiceSummary& voice, size_t busiest) {
  return 4 * voice.on_top + 3 * voice.height_rank + 2 * voice.one_sounding + 4 * voice.steps +
         1.0 * voice.notes / std::max<size_t>(busiest, 1) + 3 * static_cast<int>(voice.name_role) +
         3 * static_cast<int>(voice.program_role);
}

// Each voice's place among the others by its top line's mean pitch: 1 for the highest, 0
// for the lowest; of voices as high, each has the place of the first.
void rank_heights(std::vector<VoiceSummary>* voices) {
  std::vector<VoiceSummary*> ranked;
  for (VoiceSummary& voice : *voices) {
    if (!is_percussion(voice.channel)) ranked.push_back(&voice);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const VoiceSummary* a, const VoiceSummary* b) {
    return a->top_mean_pitch < b->top_mean_pitch;
  });
  for (size_t i = 0; i < ranked.size(); ++i) {
    size_t place = i;
    while (place > 0 && ranked[place - 1]->top_mean_pitch == ranked[i]->top_mean_pitch) --place;
    ranked[i]->height_rank =
        ranked.size() < 2 ? 1 : static_cast<double>(place) / (ranked.size() - 1);
  }
}

std::vector<VoiceSummary> summarize_all(const midi::File& file,
                                        const std::vector<VoiceNotes>& voices) {
  std::vector<VoiceSummary> summaries;
  summaries.reserve(voices.size());
  for (const VoiceNotes& voice : voices) summaries.push_back(summarize(file, voice));
  measure_time(file, voices, &summaries);
  rank_heights(&summaries);
  size_t busiest = 0;
  for (const VoiceSummary& voice : summaries) {
    if (!is_percussion(voice.channel)) busiest = std::max(busiest, voice.notes);
  }
  for (VoiceSummary& voice : summaries) {
    if (!is_percussion(voice.channel)) voice.score = melody_score(voice, busiest);
  }
  return summaries;
}

std::string percent(double share) {
  return std::to_string(static_cast<int>(std::lround(share * 100))) + "%";
}

std::string voice_name(const VoiceSummary& voice) {
  if (!voice.label.empty()) {
    return voice.label + (voice.track_name.empty() || voice.track_name == voice.label
                              ? ""
                              : " \"" + printable(voice.track_name) + "\"");
  }
  std::string text = voice.track ? "track " + std::to_string(voice.track) : "all tracks";
  if (!voice.track_name.empty()) text += " \"" + printable(voice.track_name) + "\"";
  return text + (voice.channel ? ", channel " + std::to_string(voice.channel) : ", all channels");
}

std::string score_text(double score) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", score);
  return text;
}

std::string height_text(double rank) {
  if (rank >= 1) return "the highest line";
  if (rank <= 0) return "the lowest line";
  return "higher than " + percent(rank) + " of the others";
}

}  // namespace

std::string melody_reason(const VoicePick& pick) {
  if (!pick.scored) return "";
  const VoiceSummary& chosen = pick.chosen;
  const VoiceSummary* next = pick.runner_up ? &*pick.runner_up : nullptr;
  std::string text = "chose it as the melody: on top " + percent(chosen.on_top) +
                     " of the time it sounds, " + height_text(chosen.height_rank) +
                     ", one note alone " + percent(chosen.one_sounding) + " of the time, " +
                     percent(chosen.steps) + " of its moves steps";
  if (chosen.name_role == VoiceRole::Melody) text += ", a melody's name";
  if (chosen.name_role == VoiceRole::Harmony) text += ", though its name says accompaniment";
  if (chosen.program_role == VoiceRole::Melody) text += ", a melody's program";
  text += " (score " + score_text(chosen.score);
  if (next) text += "; next " + voice_name(*next) + ", " + score_text(next->score);
  return text + ")";
}

namespace {}  // namespace

std::string describe(const VoiceSummary& voice) {
  std::string text = voice_name(voice);
  text += ": " + std::to_string(voice.notes) + (voice.notes == 1 ? " note" : " notes");
  if (voice.notes) {
    text += ", " + midi::note_name(voice.lowest) + " to " + midi::note_name(voice.highest) + ", " +
            percent(voice.alone) + " one at a time";
  }
  if (is_percussion(voice.channel)) text += ", percussion";
  return text;
}

std::vector<VoiceSummary> describe_voices(const midi::File& file) {
  return summarize_all(file, group_by_voice(file));
}

VoicePick pick_voice(const midi::File& file, const VoiceSelector& selector) {
  VoicePick pick;
  const std::vector<VoiceNotes> groups = group_by_voice(file);
  std::vector<VoiceSummary> voices = summarize_all(file, groups);
  if (voices.empty()) {
    pick.error = "the file has no notes";
    return pick;
  }
  size_t track = 0;
  int channel = 0;
  if (selector.kind == VoiceKind::Melody) {
    // The best scored, and the next; percussion only when nothing else has notes.
    const VoiceSummary* best = nullptr;
    const VoiceSummary* next = nullptr;
    size_t best_index = 0;
    for (size_t i = 0; i < voices.size(); ++i) {
      const VoiceSummary& voice = voices[i];
      auto better = [&](const VoiceSummary* than) {
        if (!than) return true;
        bool percussion = is_percussion(voice.channel);
        bool than_percussion = is_percussion(than->channel);
        return (than_percussion && !percussion) ||
               (than_percussion == percussion && voice.score > than->score);
      };
      if (better(best)) {
        next = best;
        best = &voice;
        best_index = i;
      } else if (better(next)) {
        next = &voice;
      }
    }
    track = best->track;
    channel = best->channel;
    pick.chosen = *best;
    pick.notes = notes_at(file, groups[best_index].notes);
    if (!is_percussion(best->channel)) {
      pick.scored = true;
      if (next && !is_percussion(next->channel)) pick.runner_up = *next;
    }
  } else {
    if (selector.kind != VoiceKind::Channel) track = selector.track;
    if (selector.kind != VoiceKind::Track) channel = selector.channel;
    if (selector.kind != VoiceKind::Channel && (track == 0 || track > file.tracks.size())) {
      pick.error = "there is no track " + std::to_string(track) + ": the file has " +
                   std::to_string(file.tracks.size());
      return pick;
    }
    if (selector.kind != VoiceKind::Track && (channel < 1 || channel > midi::CHANNELS)) {
      pick.error = "there is no channel " + std::to_string(channel) + ": channels are 1 to 16";
      return pick;
    }
    VoiceNotes selected{track, channel, {}};
    for (uint32_t i = 0; i < file.notes.size(); ++i) {
      const midi::Note& note = file.notes[i];
      if ((track == 0 || note.track + 1 == track) &&
          (channel == 0 || note.channel + 1 == channel)) {
        selected.notes.push_back(i);
      }
    }
    pick.notes = notes_at(file, selected.notes);
    pick.chosen = summarize(file, selected);
    // One voice chosen has the measures of the sweep; a wider choice keeps those it can.
    for (const VoiceSummary& voice : voices) {
      if (voice.track == track && voice.channel == channel) pick.chosen = voice;
    }
    if (pick.notes.empty()) {
      pick.error = describe(pick.chosen);
      return pick;
    }
  }
  for (const VoiceSummary& voice : voices) {
    bool inside =
        (track == 0 || voice.track == track) && (channel == 0 || voice.channel == channel);
    if (!inside) pick.others.push_back(voice);
  }
  pick.ok = true;
  return pick;
}

}  // namespace songpack
