/* songlib_timer1: see songlib_timer1.h. */
#include "songlib_timer1.h"

#include <stddef.h>

#define CLOCK_SELECTS 5
#define MAX_COUNT 65536UL /* compare + 1 */

uint16_t songlib_timer1_prescaler(uint8_t clock_select) {
  /* 1, 8, 64, then 256 and 1024: worked out, since a table would take RAM on an AVR. */
  if (clock_select == 0 || clock_select > CLOCK_SELECTS) return 0;
  if (clock_select <= 3) return (uint16_t)(1u << (3 * (clock_select - 1)));
  return (uint16_t)(1u << (2 * clock_select));
}

/* Whether counts + 1 comes nearer in pitch than counts, the exact half period being counts + x
   counts, x = rest / divisor: whether (counts + x)^2 > counts * (counts + 1), the geometric
   mean of the two frequencies being the tie. From x = 1/2 on it does; below, the test is
   rest^2 > counts * (divisor - 2 * rest) * divisor, within 64 bits since counts * divisor is
   at most cpu_hz * 50. */
static uint8_t counts_up(uint32_t counts, uint32_t rest, uint32_t divisor) {
  uint32_t short_of_half;
  if (rest >= divisor - rest) return 1;
  short_of_half = divisor - 2 * rest;
  return (uint64_t)rest * rest > (uint64_t)counts * divisor * short_of_half;
}

uint8_t songlib_timer1_choose(uint32_t cpu_hz, uint32_t frequency_chz,
                              songlib_timer1_setting* setting) {
  /* A half period is cpu_hz * 100 / (2 * frequency_chz) CPU cycles. */
  const uint32_t half_period_scaled = cpu_hz * 50;
  uint8_t clock_select;
  if (frequency_chz == 0) return 0;
  for (clock_select = 1; clock_select <= CLOCK_SELECTS; ++clock_select) {
    uint16_t prescaler = songlib_timer1_prescaler(clock_select);
    uint32_t divisor, counts, rest;
    if (frequency_chz > UINT32_MAX / prescaler) return 0; /* fewer than one count */
    divisor = frequency_chz * prescaler;
    counts = half_period_scaled / divisor;
    rest = half_period_scaled % divisor;
    if (counts == 0) return 0; /* above half the clock: too high for any prescaler */
    if (counts_up(counts, rest, divisor)) ++counts;
    /* Just past the top, the top is the nearest count that this or any prescaler has. */
    if (counts == MAX_COUNT + 1) counts = MAX_COUNT;
    if (counts <= MAX_COUNT) {
      setting->clock_select = clock_select;
      setting->compare = (uint16_t)(counts - 1);
      return 1;
    }
  }
  return 0;
}

/* The counts of a half period `shift` octaves and bits below `half_period_4`, rounded:
   round(x / 2^k) is (floor(x / 2^(k-1)) + 1) / 2, without the carry out of 16 bits. */
static uint16_t note_compare(uint16_t half_period_4, uint8_t shift) {
  uint16_t counts = half_period_4;
  if (shift != 0) {
    counts = (uint16_t)(counts >> (shift - 1));
    counts = (uint16_t)((counts >> 1) + (counts & 1));
  }
  return (uint16_t)(counts - 1);
}

uint16_t songlib_timer1_pitch_compare(uint32_t cpu_hz, uint8_t pitch) {
  static const uint32_t octave_8[12] = {
#define ENTRY(value) value,
      SONGLIB_NOTATION_OCTAVE_8(ENTRY)
#undef ENTRY
  };
  const int bits = SONGLIB_TIMER1_FRACTION_BITS(cpu_hz);
  const uint8_t semitone = SONGLIB_PITCH_SEMITONE(pitch);
  const uint8_t row = (uint8_t)(SONGLIB_PITCH_OCTAVE(pitch) - 4);
  if (semitone > 11 || row > 4 || bits < 0) return 0;
  return note_compare(
      (uint16_t)SONGLIB_TIMER1_HALF_PERIOD_4(cpu_hz, octave_8[semitone], (unsigned)bits),
      (uint8_t)(row + bits));
}

#if defined(SONGLIB_TIMER1_OUTPUT)

#include <avr/interrupt.h>
#include <avr/pgmspace.h>

#if defined(__AVR_ATmega32U4__) || defined(__AVR_ATmega2560__) || defined(__AVR_ATmega1280__)
#define OC1A_BIT _BV(PORTB5)
#else
#define OC1A_BIT _BV(PORTB1)
#endif

#define FRACTION_BITS SONGLIB_TIMER1_FRACTION_BITS(F_CPU)

/* Octave 4's half periods, worked out for F_CPU by the compiler. */
#define HALF_PERIOD(octave_8) \
  (uint16_t) SONGLIB_TIMER1_HALF_PERIOD_4(F_CPU, octave_8, FRACTION_BITS),
static const uint16_t HALF_PERIODS[12] PROGMEM = {SONGLIB_NOTATION_OCTAVE_8(HALF_PERIOD)};

/* Stops the timer and hands the pin back to PORTB. */
static void release_pin(void) {
  TCCR1B = 0;
  TCCR1A = 0;
}

/* Both are made with interrupts masked: an interrupt inside the pulse would stretch it, and
   the timer's 16-bit registers are written through a register they share. */
static void sound(uint16_t compare) {
  const uint8_t sreg = SREG;
  cli();
  release_pin();
  /* Low for two cycles, then high: the tone starts with a rising edge now. */
  PORTB |= OC1A_BIT;
  PORTB &= (uint8_t)~OC1A_BIT;
  PORTB |= OC1A_BIT;
  /* The compare unit's own output must be high too before it drives the pin: set it with a
     forced match in set mode, then toggle from there. */
  TCCR1A = _BV(COM1A1) | _BV(COM1A0);
  TCCR1C = _BV(FOC1A);
  TCCR1A = _BV(COM1A0);
  OCR1A = compare;
  TCNT1 = 0;
  TCCR1B = _BV(WGM12) | _BV(CS10);
  SREG = sreg;
}

static void silence(void) {
  const uint8_t sreg = SREG;
  cli();
  release_pin();
  /* High for two cycles, then low: the silence starts with a falling edge now. */
  PORTB &= (uint8_t)~OC1A_BIT;
  PORTB |= OC1A_BIT;
  PORTB &= (uint8_t)~OC1A_BIT;
  SREG = sreg;
}

static void tone(void* context, uint8_t pitch, uint8_t ahead) {
  const uint8_t semitone = SONGLIB_PITCH_SEMITONE(pitch);
  const uint8_t row = (uint8_t)(SONGLIB_PITCH_OCTAVE(pitch) - 4);
  (void)context;
  if (ahead) return; /* nothing to work out */
  if (semitone < 12 && row < 5) {
    sound(note_compare(pgm_read_word(&HALF_PERIODS[semitone]), (uint8_t)(row + FRACTION_BITS)));
  } else {
    silence();
  }
}

void songlib_timer1_output_init(songlib_tone_output* output) {
  release_pin();
  PORTB &= (uint8_t)~OC1A_BIT;
  DDRB |= OC1A_BIT;
  output->tone = tone;
  output->context = NULL;
}

#endif
