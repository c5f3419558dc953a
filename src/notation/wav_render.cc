#include "notation/wav_render.h"

#include <algorithm>
#include <cmath>

#include "notation/note_timing.h"

namespace songpack {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double AMPLITUDE = VOICE_LEVEL * 32767;
constexpr double FADE_SECONDS = 0.003;
constexpr size_t SAMPLES_PER_PIECE = 4096;

void put_u16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put_u32(std::string& out, uint32_t value) {
  put_u16(out, value & 0xFFFF);
  put_u16(out, value >> 16);
}

// The samples of one voice, one after the other: its notes' tones, and 0 past its end.
class VoiceSamples {
 public:
  VoiceSamples(const RtttlSong& song, const RenderOptions& options)
      : spans_(note_spans(song, options.rate)),
        options_(options),
        fade_(static_cast<uint64_t>(FADE_SECONDS * options.rate)) {
    start_span();
  }

  uint64_t length() const {
    return spans_.empty() ? 0 : spans_.back().first_sample + spans_.back().samples;
  }

  int16_t next() {
    while (span_ < spans_.size() && i_ >= spans_[span_].samples) {
      ++span_;
      start_span();
    }
    if (span_ >= spans_.size()) return 0;
    const NoteSpan& span = spans_[span_];
    const uint64_t i = i_++;
    double value = 0;
    if (span.frequency > 0) {
      double wave = std::sin(2 * PI * span.frequency * static_cast<double>(i) / options_.rate);
      if (options_.wave == Wave::Square) wave = wave >= 0 ? 1 : -1;
      double gain = 1;
      if (i < ramp_) gain = static_cast<double>(i) / ramp_;
      if (span.samples - 1 - i < ramp_) gain = static_cast<double>(span.samples - 1 - i) / ramp_;
      value = AMPLITUDE * gain * wave;
    }
    return static_cast<int16_t>(std::lround(value));
  }

 private:
  void start_span() {
    i_ = 0;
    if (span_ < spans_.size()) ramp_ = std::min(fade_, spans_[span_].samples / 2);
  }

  std::vector<NoteSpan> spans_;
  RenderOptions options_;
  uint64_t fade_;
  size_t span_ = 0;
  uint64_t i_ = 0;
  uint64_t ramp_ = 0;
};

std::string wav_header(uint64_t samples, int rate) {
  uint32_t data_bytes = static_cast<uint32_t>(std::min<uint64_t>(samples * 2, 0xFFFFFFFFu - 36));
  std::string header = "RIFF";
  put_u32(header, 36 + data_bytes);
  header += "WAVEfmt ";
  put_u32(header, 16);  // the format chunk's size
  put_u16(header, 1);   // PCM
  put_u16(header, 1);   // one channel
  put_u32(header, static_cast<uint32_t>(rate));
  put_u32(header, static_cast<uint32_t>(rate) * 2);  // bytes per second
  put_u16(header, 2);                                // bytes per sample frame
  put_u16(header, 16);                               // bits per sample
  header += "data";
  put_u32(header, data_bytes);
  return header;
}

// The header, then `samples` samples that `sample` gives, in pieces.
template <typename Sample>
void write_samples(uint64_t samples, int rate, Sample sample,
                   const std::function<void(std::string_view)>& sink) {
  sink(wav_header(samples, rate));
  std::string piece;
  piece.reserve(SAMPLES_PER_PIECE * 2);
  for (uint64_t i = 0; i < samples; ++i) {
    put_u16(piece, static_cast<uint16_t>(sample()));
    if (piece.size() >= SAMPLES_PER_PIECE * 2) {
      sink(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) sink(piece);
}

}  // namespace

void write_wav(const RtttlSong& song, const RenderOptions& options,
               const std::function<void(std::string_view)>& sink) {
  VoiceSamples voice(song, options);
  write_samples(
      voice.length(), options.rate, [&voice]() { return voice.next(); }, sink);
}

double mix_gain(size_t voices) { return voices <= 2 ? 1.0 : 2.0 / static_cast<double>(voices); }

void write_mixed_wav(const std::vector<const RtttlSong*>& voices, const RenderOptions& options,
                     const std::function<void(std::string_view)>& sink) {
  std::vector<VoiceSamples> streams;
  uint64_t samples = 0;
  for (const RtttlSong* song : voices) {
    streams.emplace_back(*song, options);
    samples = std::max(samples, streams.back().length());
  }
  const double gain = mix_gain(voices.size());
  write_samples(
      samples, options.rate,
      [&]() {
        int64_t sum = 0;
        for (VoiceSamples& stream : streams) sum += stream.next();
        return static_cast<int16_t>(std::lround(static_cast<double>(sum) * gain));
      },
      sink);
}

}  // namespace songpack
