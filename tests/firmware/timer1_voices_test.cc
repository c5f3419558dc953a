// The half periods of Timer1's two voices, which the compiler works out for F_CPU: each in
// 1/256 of a cycle, the fraction carried from one to the next, so that the pitch is exact on
// average to 1/512 of a cycle a half period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "songlib_notation.h"
#include "songlib_timer1_voices.h"

namespace songpack {
namespace {

TEST(Timer1VoicesTest, HalfPeriodsByOctave) {
  const uint64_t octave_8[12] = {
#define ENTRY(value) value,
      SONGLIB_NOTATION_OCTAVE_8(ENTRY)
#undef ENTRY
  };
  for (uint32_t cpu_hz : {8000000u, 16000000u, 20000000u, 34000000u}) {
    double worst[9] = {};
    for (uint8_t octave = 4; octave <= 8; ++octave) {
      for (int semitone = 0; semitone < 12; ++semitone) {
        uint32_t step_8 = SONGLIB_TIMER1_VOICES_OCTAVE_8_STEP(cpu_hz, octave_8[semitone]);
        uint32_t step = SONGLIB_TIMER1_VOICES_STEP(step_8, octave);
        double exact_hz = 440.0 * std::pow(2.0, (12 * octave + semitone - 57) / 12.0);
        double exact_half = cpu_hz / (2.0 * exact_hz);
        // The half period of the notation's table entry, 1/256 centihertz.
        double table_half = cpu_hz * 12800.0 / octave_8[semitone] * (1 << (8 - octave));
        // Whole cycles in 16 bits; the count the timer adds must leave room for the interrupt.
        ASSERT_LT(step >> 8, 65536u) << cpu_hz << " " << int(octave);
        ASSERT_GT(step >> 8, 200u) << cpu_hz << " " << int(octave);
        EXPECT_NEAR(step / 256.0, table_half, 1.0 / 512 + (1 << (8 - octave)) / 131072.0)
            << cpu_hz << " " << int(octave) << " " << semitone;
        double error = 1200.0 * std::fabs(std::log2((step / 256.0) / exact_half));
        worst[octave] = std::max(worst[octave], error);
      }
    }
    if (cpu_hz == 16000000) {
      for (int octave = 4; octave <= 8; ++octave) {
        std::printf("timer1 voices at 16 MHz, octave %d: worst pitch error %.5f cents\n", octave,
                    worst[octave]);
      }
      EXPECT_LT(worst[7], 0.002);
      EXPECT_LT(worst[8], 0.004);
    }
  }
}

// The interrupt adds the whole cycles and carries the fraction: over any run of half periods
// the edges are where the exact half period puts them, to the nearest cycle.
TEST(Timer1VoicesTest, TheFractionCarriedKeepsEveryEdgeWithinACycle) {
  const uint32_t step = SONGLIB_TIMER1_VOICES_STEP(
      SONGLIB_TIMER1_VOICES_OCTAVE_8_STEP(16000000u, 202294600ULL), 7);  // B7
  uint8_t fraction = 0x80;
  uint64_t edge = 0;
  for (uint32_t n = 1; n <= 100000; ++n) {
    unsigned sum = fraction + (step & 0xFF);
    edge += (step >> 8) + (sum >> 8);
    fraction = static_cast<uint8_t>(sum);
    ASSERT_LE(std::fabs(static_cast<double>(edge) - n * (step / 256.0)), 0.5) << n;
  }
}

}  // namespace
}  // namespace songpack
