/*
 * songlib_timer1: a tone back end on Timer1 of an AVR, the 16-bit timer, in CTC mode toggling
 * OC1A (pin 9 of an Uno or a Leonardo, pin 11 of a Mega): the timer makes the square wave by
 * itself, with no interrupt and no jitter. It plays the notes of the notation, octaves 4 to 8,
 * from a table of octave 4's half periods that the compiler works out for F_CPU (at most 34
 * MHz, where every note counts the CPU clock itself), with a bit or more after the point, each
 * octave a shift of it: within half a count (and 1/32 more at 16 MHz) of the exact half period,
 * 0.28 cent at worst in octaves 4 to 7 at 16 MHz. A tone starts with a table read, a shift and
 * a few register writes; any other pitch is silence.
 *
 *   songlib_tone_output output;
 *   songlib_timer1_output_init(&output);
 *   songlib_player_init(&player, &output);
 *
 * On the pin, every tone starts with a rising edge at its start and every silence with a
 * falling edge, each right after a pulse of two clock cycles the other way: a note that
 * repeats the one before it, or a pause after a pause, shows where it starts (to a logic
 * analyser or a test), and a buzzer cannot hear a pulse of 0.125 us.
 *
 * The choice of prescaler and compare value for any frequency, and the back end's for a note,
 * are pure functions, for any clock; the back end needs F_CPU.
 */
#ifndef SONGLIB_TIMER1_H
#define SONGLIB_TIMER1_H

#include <stdint.h>

#include "songlib_tone_output.h"

#if defined(__AVR__)
#include <avr/io.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Timer1 set for a frequency: the clock select bits CS12:0 (1 to 5: the CPU clock divided by
   1, 8, 64, 256 or 1024) and OCR1A. The pin toggles every compare + 1 timer counts, so the
   frequency is cpu_hz / (2 * prescaler * (compare + 1)). */
typedef struct {
  uint8_t clock_select;
  uint16_t compare;
} songlib_timer1_setting;

/* The prescaler that `clock_select` (1 to 5) divides the CPU clock by; 0 for any other. */
uint16_t songlib_timer1_prescaler(uint8_t clock_select);

/* The setting whose frequency comes nearest `frequency_chz` (hundredths of a hertz) in pitch,
   with a CPU clock of `cpu_hz` (at most 80 MHz): of the two counts on either side of the exact
   half period, the one nearer in cents, with the smallest prescaler that can count it. Since
   each prescaler divides the next, no other setting comes nearer. Returns 0 (and leaves
   *setting) for 0 Hz, and for a frequency that no setting reaches: above cpu_hz / 2, or below
   about cpu_hz / 134217728. */
uint8_t songlib_timer1_choose(uint32_t cpu_hz, uint32_t frequency_chz,
                              songlib_timer1_setting* setting);

/* What the back end plays a note of the notation with: the half period of the semitone in
   octave 4 at `cpu_hz`, in counts of the CPU clock with `bits` bits after the point, rounded,
   from `octave_8`, its entry of SONGLIB_NOTATION_OCTAVE_8 (1/256 cHz in octave 8, 16 times
   octave 4's); the bits, as many as fit in 16 bits, at most 4 (1 at 16 MHz, 0 past 17 MHz,
   none past 34 MHz); and the counts of a half period `shift` octaves and bits down from
   there, rounded once more. Constant expressions, for the back end's table. */
#define SONGLIB_TIMER1_HALF_PERIOD_4(cpu_hz, octave_8, bits) \
  ((((cpu_hz)*409600ULL << (bits)) / (octave_8) + 1) >> 1)
#define SONGLIB_TIMER1_FITS(cpu_hz, bits) \
  (SONGLIB_TIMER1_HALF_PERIOD_4(cpu_hz, 107161832UL, bits) <= 65535u)
#define SONGLIB_TIMER1_FRACTION_BITS(cpu_hz) \
  (SONGLIB_TIMER1_FITS(cpu_hz, 4)   ? 4      \
   : SONGLIB_TIMER1_FITS(cpu_hz, 3) ? 3      \
   : SONGLIB_TIMER1_FITS(cpu_hz, 2) ? 2      \
   : SONGLIB_TIMER1_FITS(cpu_hz, 1) ? 1      \
   : SONGLIB_TIMER1_FITS(cpu_hz, 0) ? 0      \
                                    : -1)

/* The compare value the back end gives `pitch` (songlib_notation.h), a note of octaves 4 to 8,
   with no prescaler at `cpu_hz` (at most 34 MHz): the half period of its octave, rounded from
   octave 4's with the bits above, less one. 0 for a pause or another octave. The back end
   takes the same from a table that the compiler works out for F_CPU. */
uint16_t songlib_timer1_pitch_compare(uint32_t cpu_hz, uint8_t pitch);

#if defined(__AVR__) && defined(OCR1A) && defined(F_CPU)
#if defined(__AVR_ATmega328P__) || defined(__AVR_ATmega328__) || defined(__AVR_ATmega168__) || \
    defined(__AVR_ATmega168A__) || defined(__AVR_ATmega168P__) || defined(__AVR_ATmega88__) || \
    defined(__AVR_ATmega88P__) || defined(__AVR_ATmega48__) || defined(__AVR_ATmega32U4__) ||  \
    defined(__AVR_ATmega2560__) || defined(__AVR_ATmega1280__)
#define SONGLIB_TIMER1_OUTPUT 1

#if SONGLIB_TIMER1_FRACTION_BITS(F_CPU) < 0
#error "songlib_timer1 counts a note of octave 4 with no prescaler: F_CPU of 34 MHz at most"
#endif

/* Takes Timer1 and its OC1A pin over (the pin becomes a low output) and makes `output` play
   there. The back end keeps no state. The timer's interrupts are left alone; nothing else may
   use Timer1. */
void songlib_timer1_output_init(songlib_tone_output* output);

#endif
#endif

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_TIMER1_H */
