// A song in the ring tone notation as a buzzer plays it, as 16-bit mono PCM in a WAV file;
// and the voices of a group played together, mixed into one.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "notation/rtttl.h"

namespace songpack {

enum class Wave { Square, Sine };

struct RenderOptions {
  int rate = 44100;  // samples per second
  Wave wave = Wave::Square;
};

/// A voice's tone is at most this share of full scale: a square wave at 0.35 sounds as loud
/// as a buzzer should beside other sounds, and leaves room for a second voice.
constexpr double VOICE_LEVEL = 0.35;

/// The WAV file's bytes, in pieces, to `sink`: a tone per note, square or sine, at
/// VOICE_LEVEL, faded in and out over a few milliseconds so that notes do not click; pauses
/// silent.
void write_wav(const RtttlSong& song, const RenderOptions& options,
               const std::function<void(std::string_view)>& sink);

/// By how much a mix of `voices` voices scales their sum: two voices are added as they are
/// (they peak at twice VOICE_LEVEL, 0.70 of full scale), more are scaled by 2 / voices, so
/// that the mix never peaks above 0.70 and never clips.
double mix_gain(size_t voices);

/// The voices played together as one WAV, as long as the longest: at each sample, the sum of
/// the samples each voice's own write_wav() has there (0 past its end), times mix_gain(),
/// rounded to the nearest. REQUIRES: no voice is null.
void write_mixed_wav(const std::vector<const RtttlSong*>& voices, const RenderOptions& options,
                     const std::function<void(std::string_view)>& sink);

}  // namespace songpack
