#include "import/part_choice.h"

#include <algorithm>
#include <cstdio>

#include "io/status.h"
#include "midi/midi_format.h"

namespace songpack {
namespace {

bool is_percussion(const VoiceSummary& voice) {
  return voice.channel == midi::PERCUSSION_CHANNEL + 1;
}

VoiceSelector selector_of(const VoiceSummary& voice) {
  return {VoiceKind::TrackAndChannel, voice.track, voice.channel};
}

// Whether two selectors take notes in common: a track or a channel left open takes them all.
bool overlap(const VoiceSelector& a, const VoiceSelector& b) {
  auto track = [](const VoiceSelector& s) { return s.kind == VoiceKind::Channel ? 0 : s.track; };
  auto channel = [](const VoiceSelector& s) { return s.kind == VoiceKind::Track ? 0 : s.channel; };
  const bool tracks = track(a) == 0 || track(b) == 0 || track(a) == track(b);
  const bool channels = channel(a) == 0 || channel(b) == 0 || channel(a) == channel(b);
  return tracks && channels;
}

std::string score_text(double score) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", score);
  return text;
}

}  // namespace

PartsPick pick_parts(const midi::File& file, const std::vector<VoiceSelector>& given, size_t count,
                     const std::function<void(VoiceSummary*)>& label) {
  PartsPick result;
  std::vector<VoiceSelector> selectors = given;
  std::vector<std::string> reasons(given.size());
  if (given.empty()) {
    result.chosen = true;
    VoicePick melody = pick_voice(file, VoiceSelector());
    if (!melody.ok) {
      result.error = melody.error;
      return result;
    }
    label(&melody.chosen);
    if (melody.runner_up) label(&*melody.runner_up);
    selectors.push_back(selector_of(melody.chosen));
    reasons.push_back(melody_reason(melody));
    if (reasons.back().empty()) reasons.back() = "chose it as the melody";
    std::vector<VoiceSummary> rest;
    for (const VoiceSummary& voice : melody.others) {
      if (!is_percussion(voice) && voice.notes > 0) rest.push_back(voice);
    }
    if (count >= 2 && !rest.empty()) {
      auto lowest = std::min_element(
          rest.begin(), rest.end(),
          [](const VoiceSummary& a, const VoiceSummary& b) { return a.mean_pitch < b.mean_pitch; });
      const VoiceSummary bass = *lowest;
      rest.erase(lowest);
      // Between the melody and the lowest line, the best scored of the rest, highest first.
      std::stable_sort(rest.begin(), rest.end(), [](const VoiceSummary& a, const VoiceSummary& b) {
        return a.score > b.score;
      });
      if (rest.size() > count - 2) rest.resize(count - 2);
      std::stable_sort(rest.begin(), rest.end(), [](const VoiceSummary& a, const VoiceSummary& b) {
        return a.top_mean_pitch > b.top_mean_pitch;
      });
      for (const VoiceSummary& voice : rest) {
        selectors.push_back(selector_of(voice));
        reasons.push_back("chose it as a middle voice: the best melody score after the melody's " +
                          std::string("(score ") + score_text(voice.score) + ")");
      }
      selectors.push_back(selector_of(bass));
      reasons.push_back("chose it as the lowest line: its notes lie at " +
                        midi::note_name(static_cast<int>(bass.mean_pitch + 0.5)) +
                        " on average, the lowest of the voices left");
    }
  } else {
    // No note may be in two parts.
    for (const midi::Note& note : file.notes) {
      const VoiceSelector at{VoiceKind::TrackAndChannel, size_t{note.track} + 1, note.channel + 1};
      size_t first = selectors.size();
      for (size_t i = 0; i < selectors.size(); ++i) {
        if (!overlap(selectors[i], at)) continue;
        if (first < selectors.size()) {
          result.error = "the parts given " + std::to_string(first + 1) + " and " +
                         std::to_string(i + 1) + " take the same notes: give each part once";
          return result;
        }
        first = i;
      }
    }
  }
  for (size_t i = 0; i < selectors.size(); ++i) {
    VoicePick pick = pick_voice(file, selectors[i]);
    label(&pick.chosen);
    if (!pick.ok) {
      result.error = pick.error;
      return result;
    }
    result.parts.push_back({std::move(pick), reasons[i]});
  }
  // The parts not taken: those no part's notes hold.
  for (const VoiceSummary& voice : describe_voices(file)) {
    bool taken = false;
    for (const VoiceSelector& selector : selectors) {
      taken = taken || overlap(selector, selector_of(voice));
    }
    if (!taken) result.others.push_back(voice);
    if (!taken) label(&result.others.back());
  }
  result.ok = true;
  return result;
}

}  // namespace songpack
