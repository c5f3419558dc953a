/* songlib_timer2: see songlib_timer2.h. */
#include "songlib_timer2.h"

#include <stddef.h>

#define CLOCK_SELECTS 7
#define MAX_COUNT 256UL /* compare + 1 */

uint16_t songlib_timer2_prescaler(uint8_t clock_select) {
  /* 1, 8, 32, 64, 128, 256, 1024: worked out, since a table would take RAM on an AVR. */
  if (clock_select == 0 || clock_select > CLOCK_SELECTS) return 0;
  if (clock_select == 1) return 1;
  if (clock_select == 2) return 8;
  if (clock_select == 7) return 1024;
  return (uint16_t)(1u << (clock_select + 2)); /* 32 for 3, ..., 256 for 6 */
}

/* Whether counts + 1 comes nearer in pitch than counts, the exact half period being counts +
   rest / divisor counts: from a half on it does; below, when rest^2 > counts * divisor *
   (divisor - 2 * rest), the geometric mean of the two frequencies being the tie. */
static uint8_t counts_up(uint32_t counts, uint32_t rest, uint32_t divisor) {
  if (rest >= divisor - rest) return 1;
  return (uint64_t)rest * rest > (uint64_t)counts * divisor * (divisor - 2 * rest);
}

uint8_t songlib_timer2_choose(uint32_t cpu_hz, uint32_t frequency_chz,
                              songlib_timer2_setting* setting) {
  /* A half period is cpu_hz * 100 / (2 * frequency_chz) CPU cycles. */
  const uint64_t half_period_scaled = (uint64_t)cpu_hz * 50;
  uint8_t clock_select;
  if (frequency_chz == 0) return 0;
  for (clock_select = 1; clock_select <= CLOCK_SELECTS; ++clock_select) {
    uint16_t prescaler = songlib_timer2_prescaler(clock_select);
    uint32_t divisor;
    uint64_t counts;
    if (frequency_chz > UINT32_MAX / prescaler) return 0; /* fewer than one count */
    divisor = frequency_chz * prescaler;
    counts = half_period_scaled / divisor;
    if (counts == 0) return 0; /* above half the clock: too high for any prescaler */
    /* The half period in 256 counts or fewer: its nearest count is 256 at the most. */
    if (half_period_scaled <= MAX_COUNT * divisor) {
      if (counts_up((uint32_t)counts, (uint32_t)(half_period_scaled % divisor), divisor)) ++counts;
      setting->clock_select = clock_select;
      setting->compare = (uint8_t)(counts - 1);
      return 1;
    }
  }
  return 0;
}

#if defined(SONGLIB_TIMER2_OUTPUT)

#include <avr/interrupt.h>
#include <avr/pgmspace.h>

#if defined(__AVR_ATmega2560__) || defined(__AVR_ATmega1280__)
#define OC2A_BIT _BV(PORTB4)
#else
#define OC2A_BIT _BV(PORTB3)
#endif

/* The settings of the notation's notes, octaves 4 to 8, worked out for F_CPU by the compiler
   with the rule of songlib_timer2_choose: the clock select and the compare value. */
#define SETTING_IN(octave, octave_8)                                                            \
  {(uint8_t)SONGLIB_TIMER2_NOTE_CLOCK_SELECT(F_CPU,                                             \
                                             SONGLIB_NOTATION_FREQUENCY_CHZ(octave_8, octave)), \
   (uint8_t)SONGLIB_TIMER2_NOTE_COMPARE(F_CPU, SONGLIB_NOTATION_FREQUENCY_CHZ(octave_8, octave))},
#define IN_4(octave_8) SETTING_IN(4, octave_8)
#define IN_5(octave_8) SETTING_IN(5, octave_8)
#define IN_6(octave_8) SETTING_IN(6, octave_8)
#define IN_7(octave_8) SETTING_IN(7, octave_8)
#define IN_8(octave_8) SETTING_IN(8, octave_8)
static const songlib_timer2_setting NOTE_SETTINGS[5][12] PROGMEM = {
    {SONGLIB_NOTATION_OCTAVE_8(IN_4)},
    {SONGLIB_NOTATION_OCTAVE_8(IN_5)},
    {SONGLIB_NOTATION_OCTAVE_8(IN_6)},
    {SONGLIB_NOTATION_OCTAVE_8(IN_7)},
    {SONGLIB_NOTATION_OCTAVE_8(IN_8)}};

/* Stops the timer and hands the pin back to PORTB. */
static void release_pin(void) {
  TCCR2B = 0;
  TCCR2A = 0;
}

static void sound(songlib_timer2_setting setting) {
  uint8_t sreg = SREG;
  cli();
  release_pin();
  /* Low for two cycles, then high: the tone starts with a rising edge now. */
  PORTB |= OC2A_BIT;
  PORTB &= (uint8_t)~OC2A_BIT;
  PORTB |= OC2A_BIT;
  /* The compare unit's own output must be high too before it drives the pin: set it with a
     forced match in set mode (the timer stopped), then toggle from there, in CTC mode. */
  TCCR2A = _BV(COM2A1) | _BV(COM2A0) | _BV(WGM21);
  TCCR2B = _BV(FOC2A);
  TCCR2A = _BV(COM2A0) | _BV(WGM21);
  OCR2A = setting.compare;
  TCNT2 = 0;
  TCCR2B = setting.clock_select;
  SREG = sreg;
}

static void silence(void) {
  uint8_t sreg = SREG;
  cli();
  release_pin();
  /* High for two cycles, then low: the silence starts with a falling edge now. */
  PORTB &= (uint8_t)~OC2A_BIT;
  PORTB |= OC2A_BIT;
  PORTB &= (uint8_t)~OC2A_BIT;
  SREG = sreg;
}

static void tone(void* context, uint8_t pitch, uint8_t ahead) {
  const uint8_t semitone = SONGLIB_PITCH_SEMITONE(pitch);
  const uint8_t row = (uint8_t)(SONGLIB_PITCH_OCTAVE(pitch) - 4);
  (void)context;
  if (ahead) return; /* nothing to work out */
  if (semitone < 12 && row < 5) {
    const songlib_timer2_setting* at = &NOTE_SETTINGS[row][semitone];
    songlib_timer2_setting setting;
    setting.clock_select = pgm_read_byte(&at->clock_select);
    setting.compare = pgm_read_byte(&at->compare);
    sound(setting);
  } else {
    silence();
  }
}

void songlib_timer2_output_init(songlib_tone_output* output) {
  release_pin();
  PORTB &= (uint8_t)~OC2A_BIT;
  DDRB |= OC2A_BIT;
  output->tone = tone;
  output->context = NULL;
}

#endif
