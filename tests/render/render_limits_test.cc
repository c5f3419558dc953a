#include "render/render_limits.h"

#include <gtest/gtest.h>

namespace songpack {
namespace {

// A song of `count` dotted whole pauses at 25 beats a minute: 14.4 s each.
RtttlSong pauses(size_t count) {
  std::string text = "p:d=1,o=5,b=25:";
  for (size_t i = 0; i < count; ++i) text += i == 0 ? "p." : ",p.";
  RtttlParse parse = parse_rtttl(text);
  EXPECT_TRUE(parse.ok);
  return parse.song;
}

RenderOptions at_rate(int rate) {
  RenderOptions options;
  options.rate = rate;
  return options;
}

TEST(RenderLimitsTest, TheCapOnTheLengthHoldsToTheSample) {
  struct Case {
    size_t notes;
    double cap;
    std::string refusal;
  } cases[] = {
      {250, DEFAULT_MAX_RENDER_SECONDS, ""},  // 3600 s: exactly the cap
      {251, DEFAULT_MAX_RENDER_SECONDS,
       "the song lasts 1 h 14 s, longer than render's cap of 1 h; nothing written "
       "(--max-length SECONDS raises the cap)"},
      {251, 3614.4, ""},
      {1, 14.3,
       "the song lasts 14.4 s, longer than render's cap of 14.3 s; nothing written "
       "(--max-length SECONDS raises the cap)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wav_refusal(pauses(c.notes), at_rate(44100), c.cap), c.refusal) << c.notes;
  }
}

TEST(RenderLimitsTest, AWavPastFourGibIsRefusedBeforeItIsWritten) {
  // 777 notes of 14.4 s are 11188.8 s: at 192000 samples a second, 4296499200 bytes.
  const RtttlSong song = pauses(777);
  RenderLength length = render_length(song, at_rate(192000));
  EXPECT_EQ(length.data_bytes, uint64_t{4296499200});
  EXPECT_GT(length.data_bytes, WAV_DATA_LIMIT);
  EXPECT_EQ(wav_refusal(song, at_rate(192000), 20000),
            "the song lasts 3 h 6 min 29 s: at 192000 samples a second its WAV would need "
            "4296499244 bytes, past the 4 GiB a WAV file can hold; nothing written (a lower "
            "--rate makes it smaller)");
  EXPECT_EQ(wav_refusal(song, at_rate(96000), 20000), "");
  // The largest WAV that fits: 776 notes.
  EXPECT_LE(render_length(pauses(776), at_rate(192000)).data_bytes, WAV_DATA_LIMIT);
  EXPECT_EQ(wav_refusal(pauses(776), at_rate(192000), 20000), "");
}

TEST(RenderLimitsTest, DurationsReadAsPeopleSayThem) {
  const std::pair<double, std::string> cases[] = {
      {0, "0.0 s"},  {12.46, "12.5 s"},       {60, "1 min"},     {61.4, "1 min 1 s"},
      {3600, "1 h"}, {3725, "1 h 2 min 5 s"}, {7207, "2 h 7 s"}, {236000, "65 h 33 min 20 s"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(duration_text(seconds), text) << seconds;
}

}  // namespace
}  // namespace songpack
