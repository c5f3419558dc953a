#include "render/render_limits.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "notation/note_timing.h"

namespace songpack {

RenderLength render_length(const RtttlSong& song, const RenderOptions& options) {
  std::vector<NoteSpan> spans = note_spans(song, options.rate);
  uint64_t samples = spans.empty() ? 0 : spans.back().first_sample + spans.back().samples;
  return RenderLength{static_cast<double>(samples) / options.rate, samples * 2};
}

std::string duration_text(double seconds) {
  char text[32];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
  }
  const uint64_t whole = static_cast<uint64_t>(std::llround(seconds));
  const std::pair<uint64_t, const char*> parts[] = {
      {whole / 3600, " h"}, {whole / 60 % 60, " min"}, {whole % 60, " s"}};
  std::string out;
  for (const auto& [count, unit] : parts) {
    if (count == 0) continue;
    out += (out.empty() ? "" : " ") + std::to_string(count) + unit;
  }
  return out;
}

std::string wav_refusal(const RtttlSong& song, const RenderOptions& options, double max_seconds) {
  const RenderLength length = render_length(song, options);
  const std::string lasts = "the song lasts " + duration_text(length.seconds);
  if (length.seconds > max_seconds) {
    return lasts + ", longer than render's cap of " + duration_text(max_seconds) +
           "; nothing written (--max-length SECONDS raises the cap)";
  }
  if (length.data_bytes > WAV_DATA_LIMIT) {
    return lasts + ": at " + std::to_string(options.rate) +
           " samples a second its WAV would need " + std::to_string(44 + length.data_bytes) +
           " bytes, past the 4 GiB a WAV file can hold; nothing written (a lower --rate makes "
           "it smaller)";
  }
  return std::string();
}

}  // namespace songpack
