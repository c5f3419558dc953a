// The Timer2 back end's choice of prescaler and count, against every setting the 8-bit timer
// has, and its pitch limits by octave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "songlib_notation.h"
#include "songlib_timer2.h"

namespace songpack {
namespace {

double cents(double got, double wanted) { return 1200.0 * std::fabs(std::log2(got / wanted)); }

double frequency_of(uint32_t cpu_hz, uint16_t prescaler, uint32_t counts) {
  return cpu_hz / (2.0 * prescaler * counts);
}

double least_error(uint32_t cpu_hz, double hertz) {
  double best = INFINITY;
  for (uint8_t clock_select = 1; clock_select <= 7; ++clock_select) {
    uint16_t prescaler = songlib_timer2_prescaler(clock_select);
    double exact = cpu_hz / (2.0 * prescaler * hertz);
    for (double counts : {std::floor(exact), std::floor(exact) + 1}) {
      counts = std::clamp(counts, 1.0, 256.0);
      best = std::min(best, cents(frequency_of(cpu_hz, prescaler, uint32_t(counts)), hertz));
    }
  }
  return best;
}

double chosen_error(uint32_t cpu_hz, uint32_t frequency_chz) {
  songlib_timer2_setting setting{};
  EXPECT_TRUE(songlib_timer2_choose(cpu_hz, frequency_chz, &setting)) << frequency_chz;
  uint16_t prescaler = songlib_timer2_prescaler(setting.clock_select);
  return cents(frequency_of(cpu_hz, prescaler, setting.compare + 1u), frequency_chz / 100.0);
}

TEST(Timer2Test, Prescalers) {
  const uint16_t expected[9] = {0, 1, 8, 32, 64, 128, 256, 1024, 0};
  for (uint8_t clock_select = 0; clock_select < 9; ++clock_select) {
    EXPECT_EQ(songlib_timer2_prescaler(clock_select), expected[clock_select]) << int(clock_select);
  }
}

TEST(Timer2Test, SettingsOfAFewNotesAndNoneOutOfReach) {
  struct Case {
    uint32_t cpu_hz, frequency_chz;
    uint8_t clock_select, compare;
  } cases[] = {
      {16000000, 44000, 5, 141},    // A4: 142.05 counts of 128 cycles
      {16000000, 26163, 5, 238},    // C4: 238.9
      {16000000, 395107, 2, 252},   // B7: 253.1 counts of 8
      {16000000, 800000000, 1, 0},  // 8 MHz
      {16000000, 3052, 7, 255},     // 30.5 Hz, the lowest: 256 counts of 1024
  };
  for (const Case& c : cases) {
    songlib_timer2_setting setting{};
    ASSERT_TRUE(songlib_timer2_choose(c.cpu_hz, c.frequency_chz, &setting)) << c.frequency_chz;
    EXPECT_EQ(setting.clock_select, c.clock_select) << c.frequency_chz;
    EXPECT_EQ(setting.compare, c.compare) << c.frequency_chz;
  }
  songlib_timer2_setting setting{9, 9};
  EXPECT_FALSE(songlib_timer2_choose(16000000, 0, &setting));
  EXPECT_FALSE(songlib_timer2_choose(16000000, 1700000000, &setting));  // above 8 MHz
  EXPECT_FALSE(songlib_timer2_choose(16000000, 2900, &setting));        // 29 Hz
  EXPECT_FALSE(songlib_timer2_choose(16000000, UINT32_MAX, &setting));
  EXPECT_EQ(setting.clock_select, 9);
}

// Frequencies from 31 Hz to 20 kHz at three clocks: never farther than the best setting.
TEST(Timer2Test, NoSettingComesNearer) {
  for (uint32_t cpu_hz : {8000000u, 16000000u, 20000000u}) {
    for (uint32_t chz = 4000; chz <= 2000000; chz += 37) {
      ASSERT_LE(chosen_error(cpu_hz, chz), least_error(cpu_hz, chz / 100.0) + 1e-9)
          << cpu_hz << " " << chz;
    }
  }
}

// The back end's table, which the compiler works out for F_CPU, is the choice of every note
// of octaves 4 to 8; at 16 MHz its worst errors by octave are what songlib_timer2.h states.
TEST(Timer2Test, TheTableIsTheChoiceAndItsLimits) {
  const uint64_t octave_8[12] = {
#define ENTRY(value) value,
      SONGLIB_NOTATION_OCTAVE_8(ENTRY)
#undef ENTRY
  };
  const double stated[9] = {0, 0, 0, 0, 5.68, 5.68, 6.18, 9.48, 6.18};
  for (uint32_t cpu_hz : {8000000u, 12000000u, 16000000u, 20000000u}) {
    double worst[9] = {};
    for (uint8_t octave = 4; octave <= 8; ++octave) {
      for (int8_t semitone = 0; semitone < 12; ++semitone) {
        uint64_t chz = SONGLIB_NOTATION_FREQUENCY_CHZ(octave_8[semitone], octave);
        songlib_timer2_setting setting{};
        ASSERT_TRUE(songlib_timer2_choose(cpu_hz, static_cast<uint32_t>(chz), &setting));
        EXPECT_EQ(setting.clock_select, SONGLIB_TIMER2_NOTE_CLOCK_SELECT(cpu_hz, chz))
            << cpu_hz << " " << chz;
        EXPECT_EQ(setting.compare, SONGLIB_TIMER2_NOTE_COMPARE(cpu_hz, chz))
            << cpu_hz << " " << chz;
        double exact = 440.0 * std::pow(2.0, (12 * octave + semitone - 57) / 12.0);
        double error = cents(frequency_of(cpu_hz, songlib_timer2_prescaler(setting.clock_select),
                                          setting.compare + 1u),
                             exact);
        worst[octave] = std::max(worst[octave], error);
      }
    }
    if (cpu_hz == 16000000) {
      for (int octave = 4; octave <= 8; ++octave) {
        std::printf("timer2 at 16 MHz, octave %d: worst pitch error %.4f cents\n", octave,
                    worst[octave]);
        EXPECT_LE(worst[octave], stated[octave]) << octave;
        EXPECT_GT(worst[octave], stated[octave] - 0.02) << octave;
      }
    }
  }
}

}  // namespace
}  // namespace songpack
