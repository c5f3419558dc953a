// The Timer1 back end's choice of prescaler and compare value, against every setting the
// timer has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "songlib_notation.h"
#include "songlib_timer1.h"

namespace songpack {
namespace {

double cents(double got, double wanted) { return 1200.0 * std::fabs(std::log2(got / wanted)); }

double frequency_of(uint32_t cpu_hz, uint16_t prescaler, uint32_t counts) {
  return cpu_hz / (2.0 * prescaler * counts);
}

// The least error in cents that any setting gives: for each prescaler, the counts on either
// side of the exact half period.
double least_error(uint32_t cpu_hz, double hertz) {
  double best = INFINITY;
  for (uint8_t clock_select = 1; clock_select <= 5; ++clock_select) {
    uint16_t prescaler = songlib_timer1_prescaler(clock_select);
    double exact = cpu_hz / (2.0 * prescaler * hertz);
    for (double counts : {std::floor(exact), std::floor(exact) + 1}) {
      counts = std::clamp(counts, 1.0, 65536.0);
      best = std::min(best, cents(frequency_of(cpu_hz, prescaler, uint32_t(counts)), hertz));
    }
  }
  return best;
}

double chosen_error(uint32_t cpu_hz, uint32_t frequency_chz, songlib_timer1_setting* setting) {
  EXPECT_TRUE(songlib_timer1_choose(cpu_hz, frequency_chz, setting)) << frequency_chz;
  uint16_t prescaler = songlib_timer1_prescaler(setting->clock_select);
  return cents(frequency_of(cpu_hz, prescaler, setting->compare + 1u), frequency_chz / 100.0);
}

TEST(Timer1Test, SettingsOfAFewNotes) {
  struct Case {
    uint32_t cpu_hz;
    uint32_t frequency_chz;
    uint8_t clock_select;
    uint16_t compare;
  } cases[] = {
      {16000000, 44000, 1, 18181},  // A4: 18181.8 counts of the CPU clock
      {16000000, 26163, 1, 30577},  // C4
      {16000000, 790213, 1, 1011},  // B8
      {16000000, 2000, 2, 49999},   // 20 Hz: too low to count without a prescaler
      {16000000, 800000000, 1, 0},  // 8 MHz, half the clock: the fastest the pin toggles
      {8000000, 44000, 1, 9090},    // an 8 MHz part
      {20000000, 1000, 3, 15624},   // 10 Hz at 20 MHz, exact with a prescaler of 64
      {16000000, 100, 4, 31249},    // 1 Hz: exact, with a prescaler of 256
  };
  for (const Case& c : cases) {
    songlib_timer1_setting setting{};
    ASSERT_TRUE(songlib_timer1_choose(c.cpu_hz, c.frequency_chz, &setting)) << c.frequency_chz;
    EXPECT_EQ(setting.clock_select, c.clock_select) << c.frequency_chz;
    EXPECT_EQ(setting.compare, c.compare) << c.frequency_chz;
  }
}

TEST(Timer1Test, NoSettingForSilenceOrOutOfReach) {
  songlib_timer1_setting setting{7, 7};
  EXPECT_FALSE(songlib_timer1_choose(16000000, 0, &setting));
  EXPECT_FALSE(songlib_timer1_choose(16000000, 1700000000, &setting));  // above 8 MHz
  EXPECT_FALSE(songlib_timer1_choose(16000000, 10, &setting));          // 0.1 Hz
  EXPECT_FALSE(songlib_timer1_choose(16000000, UINT32_MAX, &setting));
  EXPECT_EQ(setting.clock_select, 7);
  EXPECT_EQ(setting.compare, 7);
}

// The notes of the notation at 16 MHz: within a cent in octaves 4 to 7, and as near as any
// setting of the timer comes.
TEST(Timer1Test, EveryNoteAsNearAsTheTimerComes) {
  double worst[9] = {};
  for (uint8_t octave = 4; octave <= 8; ++octave) {
    for (int8_t semitone = 0; semitone < 12; ++semitone) {
      uint32_t chz = songlib_notation_frequency_chz(semitone, octave);
      double exact = 440.0 * std::pow(2.0, (12 * octave + semitone - 57) / 12.0);
      songlib_timer1_setting setting{};
      ASSERT_TRUE(songlib_timer1_choose(16000000, chz, &setting));
      uint16_t prescaler = songlib_timer1_prescaler(setting.clock_select);
      double error = cents(frequency_of(16000000, prescaler, setting.compare + 1u), exact);
      worst[octave] = std::max(worst[octave], error);
      if (octave <= 7) {
        EXPECT_LT(error, 1.0) << int(octave) << " " << int(semitone);
      }
      EXPECT_LE(chosen_error(16000000, chz, &setting), least_error(16000000, chz / 100.0) + 1e-9);
    }
  }
  for (int octave = 4; octave <= 8; ++octave) {
    std::printf("timer1 at 16 MHz, octave %d: worst pitch error %.4f cents\n", octave,
                worst[octave]);
  }
}

// The back end's rule, which its table takes for F_CPU: every note of octaves 4 to 8 counts
// the CPU clock itself, within half a count of the exact half period and the rounding of octave
// 4's bits after the point, and so within a cent in octaves 4 to 7 at 16 MHz. At the clocks an
// AVR runs at.
TEST(Timer1Test, TheBackEndCountsEveryNoteWithinHalfACount) {
  for (uint32_t cpu_hz : {1000000u, 8000000u, 12000000u, 16000000u, 20000000u, 32000000u}) {
    const int bits = SONGLIB_TIMER1_FRACTION_BITS(cpu_hz);
    ASSERT_GE(bits, 0) << cpu_hz;
    double worst[9] = {};
    for (uint8_t octave = 4; octave <= 8; ++octave) {
      for (uint8_t semitone = 0; semitone < 12; ++semitone) {
        double hertz = 440.0 * std::pow(2.0, (12 * octave + semitone - 57) / 12.0);
        double exact = cpu_hz / (2.0 * hertz);
        uint32_t counts =
            songlib_timer1_pitch_compare(cpu_hz, SONGLIB_PITCH(semitone, octave)) + 1u;
        EXPECT_LE(std::fabs(counts - exact), 0.5 + std::ldexp(1.0, -bits - 1) + 1e-6)
            << cpu_hz << " " << int(octave) << " " << int(semitone);
        worst[octave] = std::max(worst[octave], cents(frequency_of(cpu_hz, 1, counts), hertz));
      }
    }
    if (cpu_hz == 16000000u) {
      for (int octave = 4; octave <= 7; ++octave) EXPECT_LT(worst[octave], 1.0) << octave;
      for (int octave = 4; octave <= 8; ++octave) {
        std::printf("the Timer1 back end at 16 MHz, octave %d: worst pitch error %.4f cents\n",
                    octave, worst[octave]);
      }
    }
  }
  EXPECT_EQ(SONGLIB_TIMER1_FRACTION_BITS(16000000u), 1);
  EXPECT_EQ(SONGLIB_TIMER1_FRACTION_BITS(20000000u), 0);
  EXPECT_EQ(SONGLIB_TIMER1_FRACTION_BITS(40000000u), -1);
  EXPECT_EQ(songlib_timer1_pitch_compare(16000000u, SONGLIB_PITCH(9, 4)), 18181u);  // A4
  EXPECT_EQ(songlib_timer1_pitch_compare(16000000u, SONGLIB_PITCH(SONGLIB_PAUSE, 4)), 0u);
  EXPECT_EQ(songlib_timer1_pitch_compare(16000000u, SONGLIB_PITCH(0, 3)), 0u);
  EXPECT_EQ(songlib_timer1_pitch_compare(16000000u, SONGLIB_PITCH(0, 9)), 0u);
}

// Frequencies from 1 Hz to 20 kHz at three clocks: never farther than the best setting.
TEST(Timer1Test, NoSettingComesNearer) {
  for (uint32_t cpu_hz : {8000000u, 16000000u, 20000000u}) {
    for (uint32_t chz = 100; chz <= 2000000; chz += 37) {
      songlib_timer1_setting setting{};
      double chosen = chosen_error(cpu_hz, chz, &setting);
      ASSERT_LE(chosen, least_error(cpu_hz, chz / 100.0) + 1e-9) << cpu_hz << " " << chz;
    }
  }
}

}  // namespace
}  // namespace songpack
