// The renderings of a group of voices: the mix of their WAVs, the roll of all of them, and
// the listing of each voice's notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "notation/note_listing.h"
#include "notation/piano_roll.h"
#include "notation/wav_render.h"

namespace songpack {
namespace {

RtttlSong parsed(const std::string& text) {
  RtttlParse parse = parse_rtttl(text);
  EXPECT_TRUE(parse.ok) << text << ": " << parse.error.expected;
  return parse.song;
}

std::string wav_of(const std::function<void(const std::function<void(std::string_view)>&)>& write) {
  std::string bytes;
  write([&](std::string_view piece) { bytes += piece; });
  return bytes;
}

std::vector<int16_t> samples_of(const std::string& wav) {
  std::vector<int16_t> samples;
  for (size_t at = 44; at + 1 < wav.size(); at += 2) {
    samples.push_back(static_cast<int16_t>(static_cast<unsigned char>(wav[at]) |
                                           static_cast<unsigned char>(wav[at + 1]) << 8));
  }
  return samples;
}

// The mix of `texts`, and each one's own WAV's samples.
std::vector<int16_t> mix(const std::vector<std::string>& texts, const RenderOptions& options,
                         std::vector<std::vector<int16_t>>* alone) {
  std::vector<RtttlSong> songs;
  for (const std::string& text : texts) songs.push_back(parsed(text));
  std::vector<const RtttlSong*> voices;
  for (const RtttlSong& song : songs) {
    voices.push_back(&song);
    alone->push_back(samples_of(wav_of([&](const auto& sink) { write_wav(song, options, sink); })));
  }
  const std::string wav = wav_of([&](const auto& sink) { write_mixed_wav(voices, options, sink); });
  // The header is a one-voice WAV's, of as many samples as the longest voice has.
  size_t longest = 0;
  for (const auto& samples : *alone) longest = std::max(longest, samples.size());
  EXPECT_EQ(wav.size(), 44 + 2 * longest);
  return samples_of(wav);
}

TEST(GroupRenderTest, TheMixIsTheSumOfEachVoicesOwnSamplesWithHeadroom) {
  struct Case {
    std::vector<std::string> texts;
    Wave wave;
    double gain;
  } cases[] = {
      // Two voices add as they are; the shorter is silent past its end.
      {{"a:d=4,o=5,b=100:c,e,g,2c", "b:d=2,o=4,b=100:c,g"}, Wave::Square, 1.0},
      {{"a:d=4,o=5,b=100:c,e,g,2c", "b:d=2,o=4,b=100:c,g"}, Wave::Sine, 1.0},
      // Three and more scale by 2 / N.
      {{"a:d=8,o=6,b=125:c,e,g,c7", "b:d=4,o=5,b=125:e,g", "c:d=2,o=4,b=125:c"},
       Wave::Square,
       2.0 / 3},
  };
  for (const Case& c : cases) {
    RenderOptions options;
    options.rate = 22050;
    options.wave = c.wave;
    std::vector<std::vector<int16_t>> alone;
    const std::vector<int16_t> mixed = mix(c.texts, options, &alone);
    for (size_t i = 0; i < mixed.size(); ++i) {
      int64_t sum = 0;
      for (const auto& voice : alone) sum += i < voice.size() ? voice[i] : 0;
      ASSERT_EQ(mixed[i], std::lround(sum * c.gain)) << c.texts[0] << ", sample " << i;
    }
    EXPECT_DOUBLE_EQ(mix_gain(c.texts.size()), c.gain);
  }
  // One voice mixed alone is its own WAV, byte for byte.
  const RtttlSong song = parsed("a:d=4,o=5,b=100:c,e,g,2c");
  RenderOptions options;
  EXPECT_EQ(wav_of([&](const auto& sink) { write_mixed_wav({&song}, options, sink); }),
            wav_of([&](const auto& sink) { write_wav(song, options, sink); }));
}

TEST(GroupRenderTest, NoMixClipsHoweverManyVoicesSoundAtOnce) {
  // Square waves of one pitch, in phase: each voice's peak adds up at every sample.
  for (size_t count = 2; count <= 9; ++count) {
    std::vector<std::string> texts(count, "a:d=4,o=5,b=100:a,a");
    std::vector<std::vector<int16_t>> alone;
    const std::vector<int16_t> mixed = mix(texts, RenderOptions(), &alone);
    const int peak = *std::max_element(mixed.begin(), mixed.end());
    EXPECT_GT(peak, 0.69 * 32767) << count;
    EXPECT_LT(peak, 0.71 * 32767) << count;  // 0.70 of full scale, far from clipping
  }
}

TEST(GroupRenderTest, TheRollDrawsEachVoiceInItsColourWithAKey) {
  const RtttlSong melody = parsed("duet:d=4,o=5,b=100:c,p,g,2c6");
  const RtttlSong bass = parsed("duet:d=2,o=4,b=125:c,g");
  const std::string svg = group_piano_roll_svg("duet", {{1, &melody}, {2, &bass}});
  EXPECT_NE(svg.find("<title>duet \xE2\x80\x94 2 voices, tempos 100, 125 beats per minute, "
                     "3.00 s</title>"),
            std::string::npos)
      << svg;
  const std::regex bar(
      R"re(<rect class="note voice-([0-9])" data-voice="([0-9])" data-note="([0-9]+)" [^>]* fill="(#[0-9a-f]{6})")re");
  std::vector<std::pair<int, int>> notes;  // voice, note
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator();
       ++it) {
    const int voice = std::stoi((*it)[1]);
    EXPECT_EQ(std::stoi((*it)[2]), voice);
    EXPECT_EQ((*it)[4], voice_colour(voice));
    notes.push_back({voice, std::stoi((*it)[3])});
  }
  // The pause has no bar; the notes keep their indices among the voice's notes.
  EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{1, 0}, {1, 2}, {1, 3}, {2, 0}, {2, 1}}));
  EXPECT_NE(voice_colour(1), std::string(voice_colour(2)));
  EXPECT_EQ(voice_colour(1), std::string("#3b6fb6"));  // a song alone's blue
  for (const char* key : {">voice 1</text>", ">voice 2</text>"}) {
    EXPECT_NE(svg.find(key), std::string::npos) << key;
  }
  // A song alone has no key and no mark of a voice.
  const std::string alone = piano_roll_svg(melody);
  EXPECT_EQ(alone.find("voice"), std::string::npos);
}

TEST(GroupRenderTest, TheListingLeadsEachVoicesLinesWithItsNumber) {
  const RtttlSong melody = parsed("duet:d=4,o=5,b=100:c,2e");
  const RtttlSong bass = parsed("duet:d=2,o=4,b=100:c.");
  const std::vector<GroupVoice> voices = {{1, &melody}, {2, &bass}};
  EXPECT_EQ(group_note_listing(voices),
            "1 0.000 600.000 523.25\n"
            "1 600.000 1200.000 659.26\n"
            "2 0.000 1800.000 261.63\n");
  EXPECT_EQ(group_note_listing_json("duet", voices),
            "{\"group\": \"duet\", \"length_ms\": 1800.000, \"voices\": [\n"
            "  {\"voice\": 1, \"name\": \"duet\", \"tempo\": 100, \"length_ms\": 1800.000, "
            "\"notes\": [\n"
            "    {\"start_ms\": 0.000, \"length_ms\": 600.000, \"frequency_hz\": 523.25, "
            "\"position\": 19},\n"
            "    {\"start_ms\": 600.000, \"length_ms\": 1200.000, \"frequency_hz\": 659.26, "
            "\"position\": 21}\n"
            "  ]},\n"
            "  {\"voice\": 2, \"name\": \"duet\", \"tempo\": 100, \"length_ms\": 1800.000, "
            "\"notes\": [\n"
            "    {\"start_ms\": 0.000, \"length_ms\": 1800.000, \"frequency_hz\": 261.63, "
            "\"position\": 19}\n"
            "  ]}\n"
            "]}\n");
}

}  // namespace
}  // namespace songpack
