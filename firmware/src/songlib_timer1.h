/*
 * songlib_timer1: a tone back end on Timer1 of an AVR, the 16-bit timer, in CTC mode toggling
 * OC1A (pin 9 of an Uno or a Leonardo, pin 11 of a Mega): the timer makes the square wave by
 * itself, with no interrupt and no jitter. It plays the notes of the notation, octaves 4 to 8,
 * from a table of their compare values that the compiler works out for F_CPU (at most 34 MHz,
 * where every note counts the CPU clock itself) by the rule of songlib_timer1_choose, so
 * nothing is computed on the chip: the player hands it each note a note ahead (prepare), and
 * the tone starts with a few register writes. A frequency that was not prepared, which the
 * player never sends, is silence.
 *
 *   songlib_timer1 timer1;
 *   songlib_tone_output output;
 *   songlib_timer1_output_init(&timer1, &output);
 *   songlib_player_init(&player, &output);
 *
 * On the pin, every tone starts with a rising edge at its start and every silence with a
 * falling edge, each right after a pulse of two clock cycles the other way: a note that
 * repeats the one before it, or a pause after a pause, shows where it starts (to a logic
 * analyser or a test), and a buzzer cannot hear a pulse of 0.125 us.
 *
 * The choice of prescaler and compare value for any frequency is a pure function, for any
 * clock; the back end needs F_CPU.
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

/* The compare value of a note of `frequency_chz` at `cpu_hz` (at most 34 MHz) with no
   prescaler, as songlib_timer1_choose gives it: a constant expression, for the back end's
   table. */
#define SONGLIB_TIMER1_SCALED_HALF_PERIOD(cpu_hz) ((cpu_hz)*50ULL)
#define SONGLIB_TIMER1_COUNTS(cpu_hz, frequency_chz) \
  (SONGLIB_TIMER1_SCALED_HALF_PERIOD(cpu_hz) / (frequency_chz))
#define SONGLIB_TIMER1_REST(cpu_hz, frequency_chz) \
  (SONGLIB_TIMER1_SCALED_HALF_PERIOD(cpu_hz) % (frequency_chz))
#define SONGLIB_TIMER1_UP(cpu_hz, f)                                 \
  (2 * SONGLIB_TIMER1_REST(cpu_hz, f) >= (f) ||                      \
   SONGLIB_TIMER1_REST(cpu_hz, f) * SONGLIB_TIMER1_REST(cpu_hz, f) > \
       SONGLIB_TIMER1_COUNTS(cpu_hz, f) * (f) * ((f)-2 * SONGLIB_TIMER1_REST(cpu_hz, f)))
#define SONGLIB_TIMER1_NOTE_COMPARE(cpu_hz, frequency_chz) \
  (SONGLIB_TIMER1_COUNTS(cpu_hz, frequency_chz) + SONGLIB_TIMER1_UP(cpu_hz, frequency_chz) - 1)

#if defined(__AVR__) && defined(OCR1A) && defined(F_CPU)
#if defined(__AVR_ATmega328P__) || defined(__AVR_ATmega328__) || defined(__AVR_ATmega168__) || \
    defined(__AVR_ATmega168A__) || defined(__AVR_ATmega168P__) || defined(__AVR_ATmega88__) || \
    defined(__AVR_ATmega88P__) || defined(__AVR_ATmega48__) || defined(__AVR_ATmega32U4__) ||  \
    defined(__AVR_ATmega2560__) || defined(__AVR_ATmega1280__)
#define SONGLIB_TIMER1_OUTPUT 1

#if F_CPU > 34000000UL
#error "songlib_timer1 counts a note of octave 4 with no prescaler: F_CPU of 34 MHz at most"
#endif

/* The back end's state: the note prepared for the next tone (0 Hz: none). */
typedef struct {
  uint32_t prepared_chz;
  uint16_t prepared_compare;
} songlib_timer1;

/* Takes Timer1 and its OC1A pin over (the pin becomes a low output) and makes `output` play
   there. The timer's interrupts are left alone; nothing else may use Timer1. */
void songlib_timer1_output_init(songlib_timer1* timer1, songlib_tone_output* output);

#endif
#endif

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_TIMER1_H */
