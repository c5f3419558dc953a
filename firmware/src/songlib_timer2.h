/*
 * songlib_timer2: a tone back end on Timer2 of an AVR, the 8-bit timer, in CTC mode toggling
 * OC2A (pin 11 of an Uno, pin 10 of a Mega): the timer makes the square wave by itself, with
 * no interrupt. A back end of one voice (songlib_tone_output.h): the third voice beside
 * Timer1's two (songlib_timer1_voices.h), or the one voice of the player (songlib_player.h).
 *
 *   songlib_tone_output third;
 *   songlib_timer2_output_init(&third);
 *   songlib_timer1_voices_output_init(&timer1, &third, &output);
 *
 * Its limits are the 8 bits: a tone is a prescaler (1, 8, 32, 64, 128, 256 or 1024) and a
 * count of 1 to 256 of it for each half period, so the frequencies it reaches lie further
 * apart than Timer1's. For each note of the notation, octaves 4 to 8, it takes the setting
 * nearest in pitch, from a table the compiler makes for F_CPU by the rule of
 * songlib_timer2_choose; at 16 MHz the worst pitch errors are, by octave:
 *
 *   octave 4: 5.67 cents, octave 5: 5.67, octave 6: 6.17, octave 7: 9.47, octave 8: 6.17
 *
 * (Timer1 in CTC mode, songlib_timer1.h: 0.28 cents in octaves 4 to 7; Timer1's two voices,
 * with the fraction carried: 0.002.) Nothing is computed on the chip, and the back end keeps no
 * state: a tone starts with two table reads and a few register writes; any other pitch is
 * silence. Each tone starts with a rising edge at its start and each silence with a falling
 * edge, each right after a pulse of two cycles the other way, with the interrupts masked
 * meanwhile. Arduino's tone() uses Timer2 too: a program has one or the other.
 *
 * The choice of prescaler and count for any frequency is a pure function, for any clock; the
 * back end needs F_CPU.
 */
#ifndef SONGLIB_TIMER2_H
#define SONGLIB_TIMER2_H

#include <stdint.h>

#include "songlib_notation.h"
#include "songlib_tone_output.h"

#if defined(__AVR__)
#include <avr/io.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Timer2 set for a frequency: the clock select bits CS22:0 (1 to 7: the CPU clock divided by
   1, 8, 32, 64, 128, 256 or 1024) and OCR2A. The pin toggles every compare + 1 timer counts,
   so the frequency is cpu_hz / (2 * prescaler * (compare + 1)). */
typedef struct {
  uint8_t clock_select;
  uint8_t compare;
} songlib_timer2_setting;

/* The prescaler that `clock_select` (1 to 7) divides the CPU clock by; 0 for any other. */
uint16_t songlib_timer2_prescaler(uint8_t clock_select);

/* The setting whose frequency comes nearest `frequency_chz` (hundredths of a hertz) in pitch,
   with a CPU clock of `cpu_hz` (at most 80 MHz): the smallest prescaler that counts the exact
   half period in 256 counts or fewer, and of the two counts on either side of it the one
   nearer in cents. Since each prescaler divides the next, and the next one's counts include
   256 of this one's, no other setting comes nearer. Returns 0 (and leaves *setting) for 0 Hz,
   and for a frequency that no setting reaches: above cpu_hz / 2, or below cpu_hz / 524288. */
uint8_t songlib_timer2_choose(uint32_t cpu_hz, uint32_t frequency_chz,
                              songlib_timer2_setting* setting);

/* The same choice as constant expressions, for the back end's table: the count nearest in
   pitch to the half period of `frequency_chz` at `cpu_hz` with `prescaler`, whether that
   prescaler counts the half period in 256 counts or fewer, the clock select chosen (the
   smallest that does), and its compare value. */
#define SONGLIB_TIMER2_SCALED(cpu_hz) ((cpu_hz)*50ULL)
#define SONGLIB_TIMER2_COUNTS(cpu_hz, d) (SONGLIB_TIMER2_SCALED(cpu_hz) / (d))
#define SONGLIB_TIMER2_REST(cpu_hz, d) (SONGLIB_TIMER2_SCALED(cpu_hz) % (d))
#define SONGLIB_TIMER2_UP(cpu_hz, d)                                 \
  (2 * SONGLIB_TIMER2_REST(cpu_hz, d) >= (d) ||                      \
   SONGLIB_TIMER2_REST(cpu_hz, d) * SONGLIB_TIMER2_REST(cpu_hz, d) > \
       SONGLIB_TIMER2_COUNTS(cpu_hz, d) * (d) * ((d)-2 * SONGLIB_TIMER2_REST(cpu_hz, d)))
#define SONGLIB_TIMER2_NEAREST(cpu_hz, frequency_chz, prescaler)            \
  (SONGLIB_TIMER2_COUNTS(cpu_hz, (uint64_t)(frequency_chz) * (prescaler)) + \
   SONGLIB_TIMER2_UP(cpu_hz, (uint64_t)(frequency_chz) * (prescaler)))
#define SONGLIB_TIMER2_FITS(cpu_hz, frequency_chz, prescaler) \
  (SONGLIB_TIMER2_SCALED(cpu_hz) <= 256ULL * (prescaler) * (uint64_t)(frequency_chz))
#define SONGLIB_TIMER2_NOTE_CLOCK_SELECT(cpu_hz, f) \
  (SONGLIB_TIMER2_FITS(cpu_hz, f, 1)     ? 1        \
   : SONGLIB_TIMER2_FITS(cpu_hz, f, 8)   ? 2        \
   : SONGLIB_TIMER2_FITS(cpu_hz, f, 32)  ? 3        \
   : SONGLIB_TIMER2_FITS(cpu_hz, f, 64)  ? 4        \
   : SONGLIB_TIMER2_FITS(cpu_hz, f, 128) ? 5        \
   : SONGLIB_TIMER2_FITS(cpu_hz, f, 256) ? 6        \
                                         : 7)
#define SONGLIB_TIMER2_PRESCALER_OF(clock_select) \
  ((clock_select) == 1   ? 1                      \
   : (clock_select) == 2 ? 8                      \
   : (clock_select) == 3 ? 32                     \
   : (clock_select) == 4 ? 64                     \
   : (clock_select) == 5 ? 128                    \
   : (clock_select) == 6 ? 256                    \
                         : 1024)
#define SONGLIB_TIMER2_NOTE_COMPARE(cpu_hz, f)                                                \
  (SONGLIB_TIMER2_NEAREST(                                                                    \
       cpu_hz, f, SONGLIB_TIMER2_PRESCALER_OF(SONGLIB_TIMER2_NOTE_CLOCK_SELECT(cpu_hz, f))) - \
   1)

#if defined(__AVR__) && defined(OCR2A) && defined(F_CPU)
#if defined(__AVR_ATmega328P__) || defined(__AVR_ATmega328__) || defined(__AVR_ATmega168__) || \
    defined(__AVR_ATmega168A__) || defined(__AVR_ATmega168P__) || defined(__AVR_ATmega88__) || \
    defined(__AVR_ATmega88P__) || defined(__AVR_ATmega48__) || defined(__AVR_ATmega2560__) ||  \
    defined(__AVR_ATmega1280__)
#define SONGLIB_TIMER2_OUTPUT 1

/* Takes Timer2 and its OC2A pin over (the pin becomes a low output) and makes `output` play
   there. The back end keeps no state. The timer's interrupts are left alone; nothing else may
   use Timer2. */
void songlib_timer2_output_init(songlib_tone_output* output);

#endif
#endif

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_TIMER2_H */
