// Which notes of a MIDI file make the song: a track, a channel, a channel of a track, or by
// default the voice that most looks like the melody. A voice is a channel of a track. The
// notes are grouped by voice once, and every measure below is one pass over them (or a sort),
// so that the cost grows with the file, however its notes are spread over tracks.
//
// The default scores each voice and takes the highest:
//
//   4 x the share of the time it sounds in which it holds the highest note sounding in any
//       voice: the top line of a hymn is the soprano's, whatever the others do
//   3 x its place among the voices by the mean pitch of its top line: 1 for the highest,
//       0 for the lowest, so that the soprano stays above the alto under an accompaniment
//       that lies above both
//   2 x the share of the time it sounds in which one note of it sounds alone
//   4 x the share of its top line's moves that are steps: a second or a repeated note. A
//       melody moves mostly by step; an accompaniment's broken chords by thirds and more
//   1 x its notes as a share of the busiest voice's
//   3 x what its track name says: +1 for soprano, melody, voice, vocal, lead, solo, sing,
//       tune, theme, choir or treble; -1 for alto, tenor, baritone, bass, accompaniment,
//       harmony, chord, pad, rhythm, drum, percussion or left hand (both: 0)
//   3 x what its program says (General MIDI, from 1): +1 for the voices (53 to 55) and the
//       leads (81 to 88), -1 for the basses (33 to 40)
//
// and leaves channel 10, General MIDI's percussion, out unless nothing else has notes. Of a
// voice that plays chords, the top line is what a buzzer plays (chord_reduction.h), and its
// moves are those measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "midi/midi_file.h"

namespace songpack {

enum class VoiceKind {
  Melody,           // the default: the voice the score above likes best
  Track,            // every channel of one track
  Channel,          // one channel of every track
  TrackAndChannel,  // one channel of one track
};

/// Tracks and channels are counted as people do: the first track is 1, channels are 1 to 16.
struct VoiceSelector {
  VoiceKind kind = VoiceKind::Melody;
  size_t track = 0;
  int channel = 0;
};

/// What a track's name or a program says of a voice.
enum class VoiceRole { Harmony = -1, Unknown = 0, Melody = 1 };

struct VoiceSummary {
  size_t track = 0;  // from 1; 0 for all tracks
  int channel = 0;   // 1 to 16; 0 for all channels
  std::string track_name;
  /// How the voice is known where it is no track's channel: an ABC tune's voice "S" is
  /// "voice S" rather than "track 2, channel 1". Empty for a MIDI file's voices.
  std::string label;
  size_t notes = 0;
  int lowest = 0;
  int highest = 0;
  double mean_pitch = 0;
  double alone = 0;  // the share of notes that start with no other of the voice sounding
  int program = -1;  // the first note's program, -1 for none
  // The measures of the score (see above), each a share from 0 to 1.
  double on_top = 0;
  double height_rank = 0;
  double one_sounding = 0;
  double steps = 0;
  double top_mean_pitch = 0;  // of its top line, which the rank compares
  VoiceRole name_role = VoiceRole::Unknown;
  VoiceRole program_role = VoiceRole::Unknown;
  double score = 0;  // the melody score; voices of channel 10 have none
};

/// How a header's comment names where a voice came from: "track 2 \"Flute\", channel 1", or
/// its label ("voice S \"Soprano\"").
std::string voice_origin(const VoiceSummary& voice);

/// `track 2 "Flute", channel 1: 120 notes, c5 to a6, 97% one at a time`.
std::string describe(const VoiceSummary& voice);

/// Every channel of every track that has notes, in the file's order, each measured and scored.
std::vector<VoiceSummary> describe_voices(const midi::File& file);

struct VoicePick {
  bool ok = false;
  std::string error;            // when not ok: why no voice could be taken
  std::vector<uint32_t> notes;  // the voice's, by start time: indices into the file's notes
  VoiceSummary chosen;
  std::vector<VoiceSummary> others;       // every other voice, as describe_voices() gives them
  bool scored = false;                    // taken by the score, not by the caller's choice
  std::optional<VoiceSummary> runner_up;  // the voice the score put next, if any
};

VoicePick pick_voice(const midi::File& file, const VoiceSelector& selector);

/// Why the score took the voice, in one line, with the next voice's score: "chose it as the
/// melody: on top 97% of the time it sounds, the highest line, ...". Empty when the caller
/// chose the voice.
std::string melody_reason(const VoicePick& pick);

}  // namespace songpack
