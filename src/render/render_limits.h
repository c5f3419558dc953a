// How much audio `songlib render` makes: a WAV file holds at most 4 GiB (its sizes are 32-bit),
// and a song longer than the cap, an hour unless --max-length says otherwise, is not
// rendered, so that a song of a few kilobytes cannot fill a disk. Both are decided from the
// notes' lengths, before anything is written.
#pragma once

#include <cstdint>
#include <string>

#include "notation/rtttl.h"
#include "notation/wav_render.h"

namespace songpack {

/// The cap on a rendered song's length, in seconds, unless --max-length gives another.
constexpr double DEFAULT_MAX_RENDER_SECONDS = 3600;

/// The most bytes of samples a WAV file can hold: its RIFF size, 36 bytes more, is 32-bit.
constexpr uint64_t WAV_DATA_LIMIT = 0xFFFFFFFFull - 36;

/// How long `song` plays, in seconds, and how many bytes of samples its WAV holds.
struct RenderLength {
  double seconds = 0;
  uint64_t data_bytes = 0;
};
RenderLength render_length(const RtttlSong& song, const RenderOptions& options);

/// Why a WAV of `song` is not rendered (it plays longer than `max_seconds`, or its WAV would
/// pass the format's limit), with its length, that nothing was written and what would render
/// it; empty when it is rendered.
std::string wav_refusal(const RtttlSong& song, const RenderOptions& options, double max_seconds);

/// A length for a message: "2 h 5 min 7 s", "1 h", "3 min 2 s", "12.5 s".
std::string duration_text(double seconds);

}  // namespace songpack
