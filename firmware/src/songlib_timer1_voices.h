/*
 * songlib_timer1_voices: two voices on Timer1 of an AVR, the 16-bit timer, for a player of
 * several voices (songlib_ensemble.h): the first on OC1A (pin 9 of an Uno), the second on
 * OC1B (pin 10), and a third, if you like, on a back end of one voice such as Timer2's
 * (songlib_timer2.h, pin 11 of an Uno).
 *
 * The timer runs freely in normal mode at the CPU clock, and each compare unit toggles its
 * pin by itself when the count meets its compare value, with no jitter. The compare
 * interrupt then moves that value on by the voice's half period, which is kept in 1/256 of a
 * cycle: the fraction is carried from one half period to the next, so that each half period
 * is a whole number of cycles, one more now and then, and the pitch is exact on average (to
 * 1/512 of a cycle a half period: at most 0.002 cents in octave 7, 0.004 in octave 8, at
 * 16 MHz). The interrupt is 23 instructions of assembly: 50 cycles with its call and return,
 * two for each period of each voice; two voices holding B7 (3951 Hz) take 4.94 % of the
 * cycles of a 16 MHz part (5.33 % if each interrupt wakes it from idle sleep, 4 cycles
 * more). The notes are those of the notation, octaves 4 to 8, each half period worked out
 * from a table of 12 that the compiler makes for F_CPU (at most 34 MHz, where C4's half
 * period fills the 16 bits); the player tells the back end each note a note ahead, when it
 * works the half period out, so that a tone starts with a few register writes. Any other
 * pitch is silence.
 *
 *   songlib_timer1_voices timer1;
 *   songlib_voice_output output;
 *   songlib_timer1_voices_output_init(&timer1, NULL, &output);    (or &timer2's output)
 *   songlib_ensemble_init(&ensemble, voices, 2, &output);
 *
 *   SONGLIB_TIMER1_VOICES_INTERRUPTS       (once, in one source file, at file scope)
 *
 * The two compare interrupts are defined where the program writes SONGLIB_TIMER1_VOICES_
 * INTERRUPTS, not in this library's files, so that a program that does not use this back end
 * keeps Timer1's vectors for itself (Arduino builds every file of a library, and Servo, for
 * one, defines TIMER1_COMPA_vect); a program that uses it and leaves that line out does not
 * link (songlib_timer1_voices_interrupts is undefined). The interrupts' state, the half
 * periods, is the back end's own 8 bytes of static RAM, where they reach it in the fewest
 * cycles. The interrupts must not wait longer than a half period less 50 cycles (60 us for
 * B8 at 16 MHz): an update of the player from another interrupt should enable interrupts
 * (ISR_NOBLOCK).
 *
 * On the pin, every tone starts with a rising edge at its start and every silence with a
 * falling edge, each right after a pulse of a few cycles the other way, as with songlib_timer1.h;
 * the interrupts are masked for the 30 cycles or so that takes.
 */
#ifndef SONGLIB_TIMER1_VOICES_H
#define SONGLIB_TIMER1_VOICES_H

#include <stdint.h>

#include "songlib_notation.h"
#include "songlib_tone_output.h"
#include "songlib_voice_output.h"

#if defined(__AVR__)
#include <avr/interrupt.h>
#include <avr/io.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The half period at `cpu_hz` of the octave-8 note whose table entry (songlib_notation.h,
   1/256 centihertz) is `octave_8`, in 1/65536 of a cycle, rounded; a constant expression. */
#define SONGLIB_TIMER1_VOICES_OCTAVE_8_STEP(cpu_hz, octave_8) \
  ((uint32_t)(((cpu_hz)*838860800ULL + (octave_8) / 2) / (octave_8)))
/* From it, the half period in `octave` (4 to 8) in 1/256 of a cycle, rounded: what the
   interrupt adds, whole cycles in the upper 16 bits. */
#define SONGLIB_TIMER1_VOICES_STEP(octave_8_step, octave) \
  (((octave_8_step) + (1UL << ((octave)-1))) >> (octave))

#if defined(__AVR__) && defined(OCR1B) && defined(F_CPU)
#if defined(__AVR_ATmega328P__) || defined(__AVR_ATmega328__) || defined(__AVR_ATmega168__) || \
    defined(__AVR_ATmega168A__) || defined(__AVR_ATmega168P__) || defined(__AVR_ATmega88__) || \
    defined(__AVR_ATmega88P__) || defined(__AVR_ATmega48__) || defined(__AVR_ATmega32U4__) ||  \
    defined(__AVR_ATmega2560__) || defined(__AVR_ATmega1280__)
#define SONGLIB_TIMER1_VOICES_OUTPUT 1

#if F_CPU > 34000000UL
#error "songlib_timer1_voices counts a half period of octave 4 in 16 bits: F_CPU of 34 MHz at most"
#endif

/* What a compare interrupt adds, for each voice: the interrupts' own state. */
typedef struct {
  uint8_t fraction;      /* carried, in 1/256 of a cycle */
  uint8_t step_fraction; /* the half period: step + step_fraction / 256 cycles */
  uint16_t step;
} songlib_timer1_wave;
extern volatile songlib_timer1_wave songlib_timer1_waves[2];

/* The back end's state: the pitch told ahead for each voice with its half period, and where a
   third voice goes. */
typedef struct {
  songlib_timer1_wave prepared[2];
  uint8_t prepared_pitch[2];
  songlib_tone_output more; /* tone null: no third voice */
} songlib_timer1_voices;

/* Takes Timer1 and its OC1A and OC1B pins over (they become low outputs; on an Uno pins 9 and
   10) and makes `output` play voice 0 on OC1A and voice 1 on OC1B; voice 2 goes to `more`
   (copied), a back end of one voice, when it is not null; other voices are not played.
   Nothing else may use Timer1; its compare interrupts must be those of
   SONGLIB_TIMER1_VOICES_INTERRUPTS. Enable interrupts for the voices to sound. */
void songlib_timer1_voices_output_init(songlib_timer1_voices* timer1,
                                       const songlib_tone_output* more,
                                       songlib_voice_output* output);

/* Defined by SONGLIB_TIMER1_VOICES_INTERRUPTS: a program that uses the back end without the
   interrupts does not link. */
void songlib_timer1_voices_interrupts(void);

/* One compare interrupt: OCR1x += the half period of voice `voice`, its fraction carried.
   r24 to r26 and SREG are saved; the 16-bit compare register is written high byte first, as
   the timer wants. */
#define SONGLIB_TIMER1_VOICE_INTERRUPT(vector, voice, ocr_low)           \
  ISR(vector, ISR_NAKED) {                                               \
    __asm__ __volatile__(                                                \
        "push r24\n\t"                                                   \
        "in r24, __SREG__\n\t"                                           \
        "push r24\n\t"                                                   \
        "push r25\n\t"                                                   \
        "push r26\n\t"                                                   \
        "lds r24, %[fraction]\n\t"                                       \
        "lds r25, %[step_fraction]\n\t"                                  \
        "add r24, r25\n\t"                                               \
        "sts %[fraction], r24\n\t"                                       \
        "lds r24, %[low]\n\t"                                            \
        "lds r25, %[step]\n\t"                                           \
        "adc r24, r25\n\t"                                               \
        "lds r25, %[low]+1\n\t"                                          \
        "lds r26, %[step]+1\n\t"                                         \
        "adc r25, r26\n\t"                                               \
        "sts %[low]+1, r25\n\t"                                          \
        "sts %[low], r24\n\t"                                            \
        "pop r26\n\t"                                                    \
        "pop r25\n\t"                                                    \
        "pop r24\n\t"                                                    \
        "out __SREG__, r24\n\t"                                          \
        "pop r24\n\t"                                                    \
        "reti\n\t" ::[low] "n"(_SFR_MEM_ADDR(ocr_low)),                  \
        [fraction] "i"(&songlib_timer1_waves[voice].fraction),           \
        [step_fraction] "i"(&songlib_timer1_waves[voice].step_fraction), \
        [step] "i"(&songlib_timer1_waves[voice].step));                  \
  }

/* Timer1's two compare interrupts, for this back end: once, in one source file. */
#define SONGLIB_TIMER1_VOICES_INTERRUPTS                       \
  SONGLIB_TIMER1_VOICE_INTERRUPT(TIMER1_COMPA_vect, 0, OCR1AL) \
  SONGLIB_TIMER1_VOICE_INTERRUPT(TIMER1_COMPB_vect, 1, OCR1BL) \
  void songlib_timer1_voices_interrupts(void) {}

#endif
#endif

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_TIMER1_VOICES_H */
