// The RP2040 PWM back end's choice of divider and TOP, against every setting the slice has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "songlib_notation.h"
#include "songlib_rp2040_pwm.h"

namespace songpack {
namespace {

constexpr uint32_t kClock = 125000000;

// A setting as the slice counts it: `counts` (TOP + 1) counts of divider / 16 cycles.
struct Candidate {
  uint32_t divider;
  uint32_t counts;
};

double cents_of(uint32_t clk_hz, uint32_t frequency_chz, Candidate c) {
  double period_cycles = double(c.counts) * c.divider / 16.0;
  return 1200.0 * std::fabs(std::log2(clk_hz / period_cycles / (frequency_chz / 100.0)));
}

// |counts * divider * f - clk * 1600|: how far the period is from the exact one, exactly.
uint64_t period_error(uint32_t clk_hz, uint32_t frequency_chz, Candidate c) {
  uint64_t product = uint64_t(c.counts) * c.divider * frequency_chz;
  uint64_t exact = uint64_t(clk_hz) * 1600;
  return product > exact ? product - exact : exact - product;
}

// The nearest setting of dividers `first` to `last`, with four counts a period or more: the
// counts on either side of the exact period for each. Returns false when there is none.
bool nearest(uint32_t clk_hz, uint32_t frequency_chz, uint32_t first, uint32_t last,
             Candidate* best) {
  bool found = false;
  for (uint32_t divider = first; divider <= last; ++divider) {
    uint64_t below = uint64_t(clk_hz) * 1600 / (uint64_t(divider) * frequency_chz);
    for (uint64_t counts : {below, below + 1}) {
      if (counts < 4 || counts > 65536) continue;
      Candidate c{divider, uint32_t(counts)};
      if (!found ||
          period_error(clk_hz, frequency_chz, c) < period_error(clk_hz, frequency_chz, *best)) {
        *best = c;
        found = true;
      }
    }
  }
  return found;
}

// The dividers the back end looks at: up to 24.0, or twice the smallest that reaches the
// frequency where that is more.
bool nearest_short_count(uint32_t clk_hz, uint32_t frequency_chz, Candidate* best) {
  uint64_t sixteenths = uint64_t(clk_hz) * 1600 / frequency_chz;
  uint32_t first = uint32_t(std::max<uint64_t>(16, sixteenths / 65536));
  return nearest(clk_hz, frequency_chz, first, std::min(4095u, std::max(384u, 2 * first)), best);
}

Candidate chosen(uint32_t clk_hz, uint32_t frequency_chz) {
  songlib_rp2040_pwm_setting setting{};
  EXPECT_TRUE(songlib_rp2040_pwm_choose(clk_hz, frequency_chz, &setting)) << frequency_chz;
  return {setting.divider, setting.top + 1u};
}

// Every note of octaves 1 to 8 at 125 MHz: the setting nearest in period of the dividers the
// back end takes, within 0.01 cent, and next to the least error that any setting has, the
// computed limit of the slice. Both are printed by octave.
TEST(Rp2040PwmTest, EveryNoteOfOctaves1To8) {
  double worst[9] = {}, limit[9] = {};
  for (uint8_t octave = 1; octave <= 8; ++octave) {
    for (int8_t semitone = 0; semitone < 12; ++semitone) {
      uint32_t chz = songlib_notation_frequency_chz(semitone, octave);
      Candidate got = chosen(kClock, chz), short_count{}, any{};
      ASSERT_TRUE(nearest_short_count(kClock, chz, &short_count));
      ASSERT_TRUE(nearest(kClock, chz, 16, 4095, &any));
      EXPECT_EQ(got.divider, short_count.divider) << chz;
      EXPECT_EQ(got.counts, short_count.counts) << chz;
      double error = cents_of(kClock, chz, got);
      EXPECT_LT(error, 0.01) << chz;
      EXPECT_LT(error, cents_of(kClock, chz, any) + 0.0005) << chz;
      // A count, which a change of note may wait for, lasts at most 24 cycles from octave 4 on.
      if (octave >= 4) {
        EXPECT_LE(got.divider, 384u) << chz;
      }
      worst[octave] = std::max(worst[octave], error);
      limit[octave] = std::max(limit[octave], cents_of(kClock, chz, any));
    }
  }
  for (int octave = 1; octave <= 8; ++octave) {
    std::printf(
        "RP2040 PWM at 125 MHz, octave %d: worst pitch error %.4f cents; the limit of any "
        "divider and TOP %.4f\n",
        octave, worst[octave], limit[octave]);
  }
}

// Frequencies from 8 Hz to 20 kHz at three clocks: never farther than the nearest setting of the
// dividers it takes.
TEST(Rp2040PwmTest, NoSettingComesNearer) {
  for (uint32_t clk_hz : {48000000u, 125000000u, 133000000u}) {
    for (uint32_t chz = 800; chz <= 2000000; chz += 997) {
      Candidate got = chosen(clk_hz, chz), best{};
      ASSERT_TRUE(nearest_short_count(clk_hz, chz, &best)) << clk_hz << " " << chz;
      ASSERT_EQ(period_error(clk_hz, chz, got), period_error(clk_hz, chz, best))
          << clk_hz << " " << chz;
    }
  }
}

TEST(Rp2040PwmTest, ExactPeriodsAndTheEnds) {
  struct Case {
    uint32_t frequency_chz;
    uint16_t divider;
    uint16_t top;
  } cases[] = {
      {100000, 32, 62499},   // 1 kHz, 125000 cycles: first exact with 62500 counts of 2 cycles
      {3125000000u, 16, 3},  // a quarter of the clock: four counts of one cycle
      {3124999999u, 16, 3},  // just below it: still four, the nearest
      {746, 4093, 65500},    // 7.46 Hz: near the longest period, 16773120 cycles
  };
  for (const Case& c : cases) {
    songlib_rp2040_pwm_setting setting{};
    ASSERT_TRUE(songlib_rp2040_pwm_choose(kClock, c.frequency_chz, &setting)) << c.frequency_chz;
    EXPECT_EQ(setting.divider, c.divider) << c.frequency_chz;
    EXPECT_EQ(setting.top, c.top) << c.frequency_chz;
  }
}

TEST(Rp2040PwmTest, NoSettingForSilenceOrOutOfReach) {
  songlib_rp2040_pwm_setting setting{7, 7};
  EXPECT_FALSE(songlib_rp2040_pwm_choose(kClock, 0, &setting));
  EXPECT_FALSE(songlib_rp2040_pwm_choose(kClock, 3125000001u, &setting));  // above clk / 4
  EXPECT_FALSE(songlib_rp2040_pwm_choose(kClock, UINT32_MAX, &setting));
  EXPECT_FALSE(songlib_rp2040_pwm_choose(kClock, 745, &setting));  // 7.45 Hz, past the longest
  EXPECT_FALSE(songlib_rp2040_pwm_choose(kClock, 1, &setting));
  EXPECT_EQ(setting.divider, 7);
  EXPECT_EQ(setting.top, 7);
}

}  // namespace
}  // namespace songpack
