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

// The notes of one voice: a run of VoiceGroups::order.
struct VoiceNotes {
  size_t track = 0;  // from 1
  int channel = 0;   // from 1
  size_t begin = 0, end = 0;
};

// Every voice that has notes, in the file's order, its notes by start time: one sort of the
// notes' indices by voice, 4 bytes a note, in place of a list of each voice's own.
struct VoiceGroups {
  std::vector<uint32_t> order;
  std::vector<VoiceNotes> voices;

  NoteSpan notes(const midi::File& file, const VoiceNotes& voice) const {
    return {file.notes.data(), order.data() + voice.begin, voice.end - voice.begin};
  }
};

size_t voice_key(const midi::Note& note) {
  return size_t{note.track} * midi::CHANNELS + note.channel;
}

VoiceGroups group_by_voice(const midi::File& file) {
  VoiceGroups groups;
  std::vector<uint32_t>& order = groups.order;
  order.resize(file.notes.size());
  std::iota(order.begin(), order.end(), 0u);
  // By voice, and in the file's order within one: the index breaks ties, as a stable sort.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const size_t key_a = voice_key(file.notes[a]), key_b = voice_key(file.notes[b]);
    return key_a != key_b ? key_a < key_b : a < b;
  });
  for (size_t i = 0; i < order.size(); ++i) {
    const midi::Note& note = file.notes[order[i]];
    if (i == 0 || voice_key(note) != voice_key(file.notes[order[i - 1]])) {
      groups.voices.push_back({size_t{note.track} + 1, note.channel + 1, i, i});
    }
    groups.voices.back().end = i + 1;
  }
  return groups;
}

// The share of its top line's moves that are steps, and the top line's mean pitch; the line
// is measured as it is found, never held.
void measure_top_line(const NoteSpan& notes, VoiceSummary* voice) {
  size_t count = 0, steps = 0;
  int previous = 0;
  double sum = 0;
  reduce_chords(notes, ChordRule::Highest, CHORD_WINDOW_US, nullptr, [&](const TimedNote& note) {
    sum += note.pitch;
    if (count > 0 && std::abs(note.pitch - previous) <= STEP) ++steps;
    previous = note.pitch;
    ++count;
  });
  voice->steps = count < 2 ? 0 : static_cast<double>(steps) / (count - 1);
  voice->top_mean_pitch = count == 0 ? 0 : sum / count;
}

VoiceSummary summarize(const midi::File& file, size_t track, int channel, const NoteSpan& notes) {
  VoiceSummary summary;
  summary.track = track;
  summary.channel = channel;
  if (track > 0 && track <= file.tracks.size()) summary.track_name = file.tracks[track - 1].name;
  summary.notes = notes.size;
  if (notes.size == 0) return summary;
  const midi::Note& first = notes[0];
  summary.lowest = summary.highest = first.pitch;
  summary.program = first.program;
  double sum = 0;
  size_t alone = 0;
  int64_t sounding_until = INT64_MIN;
  for (size_t i = 0; i < notes.size; ++i) {
    const midi::Note& note = notes[i];
    summary.lowest = std::min<int>(summary.lowest, note.pitch);
    summary.highest = std::max<int>(summary.highest, note.pitch);
    sum += note.pitch;
    int64_t overlap_allowed = std::max(LEGATO_OVERLAP_US, (note.end_us - note.start_us) / 4);
    if (sounding_until <= note.start_us + overlap_allowed) ++alone;
    sounding_until = std::max(sounding_until, note.end_us);
  }
  summary.mean_pitch = sum / notes.size;
  summary.alone = static_cast<double>(alone) / notes.size;
  summary.name_role = role_of_name(summary.track_name);
  summary.program_role = role_of_program(summary.program);
  if (!is_percussion(channel)) measure_top_line(notes, &summary);
  return summary;
}

// One sweep over the starts and ends of every note but the percussion's: for each voice, the
// time it sounds, the time one note of it sounds alone, and the time it holds the highest
// note sounding. Of voices on one highest key, the first in the file's order holds it. The
// starts come in the file's order, which is by start; the ends from a list of the notes by
// end, 4 bytes a note; at one time, the ends come first.
void measure_time(const midi::File& file, std::vector<VoiceSummary>* summaries) {
  const std::vector<midi::Note>& notes = file.notes;
  const std::vector<VoiceSummary>& voices = *summaries;
  constexpr uint32_t NO_VOICE = UINT32_MAX;
  // Each voice's index by its key, the voices being in the keys' order; none for percussion,
  // whose notes the sweep leaves out.
  auto key_of = [](const VoiceSummary& voice) {
    return (voice.track - 1) * midi::CHANNELS + static_cast<size_t>(voice.channel - 1);
  };
  std::vector<uint32_t> voice_at(voices.empty() ? 0 : key_of(voices.back()) + 1, NO_VOICE);
  for (uint32_t v = 0; v < voices.size(); ++v) {
    if (!is_percussion(voices[v].channel)) voice_at[key_of(voices[v])] = v;
  }
  auto swept = [&](const midi::Note& note) {
    return voice_at[voice_key(note)] != NO_VOICE && note.end_us > note.start_us;
  };
  std::vector<uint32_t> ends;
  ends.reserve(static_cast<size_t>(std::count_if(notes.begin(), notes.end(), swept)));
  for (uint32_t i = 0; i < notes.size(); ++i) {
    if (swept(notes[i])) ends.push_back(i);
  }
  std::sort(ends.begin(), ends.end(),
            [&](uint32_t a, uint32_t b) { return notes[a].end_us < notes[b].end_us; });
  const size_t count = voices.size();
  std::vector<int64_t> last(count, 0), sounding(count, 0), alone(count, 0), on_top(count, 0);
  std::vector<uint32_t> notes_sounding(count, 0);
  std::array<std::map<uint32_t, uint32_t>, KEYS> at_key;  // voice, its notes on the key
  std::array<uint64_t, 2> keys_sounding = {0, 0};
  size_t next_start = 0, next_end = 0;
  while (next_start < notes.size() && !swept(notes[next_start])) ++next_start;
  int64_t now = next_start < notes.size() ? notes[next_start].start_us : 0;
  while (next_end < ends.size()) {
    const bool start =
        next_start < notes.size() && notes[next_start].start_us < notes[ends[next_end]].end_us;
    const midi::Note& note = start ? notes[next_start] : notes[ends[next_end]];
    const int64_t time = start ? note.start_us : note.end_us;
    if (start) {
      do {
        ++next_start;
      } while (next_start < notes.size() && !swept(notes[next_start]));
    } else {
      ++next_end;
    }
    if (time > now && (keys_sounding[0] | keys_sounding[1])) {
      int top = keys_sounding[1] ? 64 + 63 - __builtin_clzll(keys_sounding[1])
                                 : 63 - __builtin_clzll(keys_sounding[0]);
      on_top[at_key[top].begin()->first] += time - now;
    }
    now = time;
    const uint32_t v = voice_at[voice_key(note)];
    if (notes_sounding[v] > 0) sounding[v] += now - last[v];
    if (notes_sounding[v] == 1) alone[v] += now - last[v];
    last[v] = now;
    std::map<uint32_t, uint32_t>& here = at_key[note.pitch];
    if (start) {
      ++notes_sounding[v];
      ++here[v];
    } else {
      --notes_sounding[v];
      auto found = here.find(v);
      if (--found->second == 0) here.erase(found);
    }
    uint64_t bit = uint64_t{1} << (note.pitch % 64);
    if (here.empty()) {
      keys_sounding[note.pitch / 64] &= ~bit;
    } else {
      keys_sounding[note.pitch / 64] |= bit;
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

// Every voice of the file that has notes, in the file's order, measured and scored.
std::vector<VoiceSummary> summarize_all(const midi::File& file) {
  std::vector<VoiceSummary> summaries;
  {
    const VoiceGroups groups = group_by_voice(file);
    summaries.reserve(groups.voices.size());
    for (const VoiceNotes& voice : groups.voices) {
      summaries.push_back(summarize(file, voice.track, voice.channel, groups.notes(file, voice)));
    }
  }  // the groups' order goes before the sweep takes its own
  measure_time(file, &summaries);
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

// As voice_origin(), and a voice of every channel says so.
std::string voice_name(const VoiceSummary& voice) {
  const bool all_channels = voice.label.empty() && !voice.channel;
  return voice_origin(voice) + (all_channels ? ", all channels" : "");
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

std::vector<VoiceSummary> describe_voices(const midi::File& file) { return summarize_all(file); }

VoicePick pick_voice(const midi::File& file, const VoiceSelector& selector) {
  VoicePick pick;
  std::vector<VoiceSummary> voices = summarize_all(file);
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
      } else if (better(next)) {
        next = &voice;
      }
    }
    track = best->track;
    channel = best->channel;
    pick.chosen = *best;
    pick.notes.reserve(best->notes);
    for (uint32_t i = 0; i < file.notes.size(); ++i) {
      const midi::Note& note = file.notes[i];
      if (size_t{note.track} + 1 == track && note.channel + 1 == channel) pick.notes.push_back(i);
    }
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
    auto taken = [&](const midi::Note& note) {
      return (track == 0 || size_t{note.track} + 1 == track) &&
             (channel == 0 || note.channel + 1 == channel);
    };
    pick.notes.reserve(
        static_cast<size_t>(std::count_if(file.notes.begin(), file.notes.end(), taken)));
    for (uint32_t i = 0; i < file.notes.size(); ++i) {
      if (taken(file.notes[i])) pick.notes.push_back(i);
    }
    pick.chosen = summarize(file, track, channel, span_of(file.notes, pick.notes));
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
