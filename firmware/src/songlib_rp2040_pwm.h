/*
 * songlib_rp2040_pwm: a tone back end on a PWM slice of an RP2040, at register level, with no
 * SDK: the slice makes the square wave by itself, with no interrupt and no jitter. The player
 * tells it each note a note ahead, so the divider, TOP and all the rest are worked out before
 * the note is due.
 *
 *   songlib_rp2040_pwm pwm;
 *   songlib_tone_output output;
 *   songlib_rp2040_pwm_output_init(&pwm, &output, 15, 125000000);  (GPIO 15, 125 MHz)
 *   songlib_player_init(&player, &output);
 *
 * A slice counts from 0 to TOP at clk_sys over its 8.4 fractional divider; the pin is high for
 * the first half of the counts and low for the rest. The slice takes a new TOP and compare
 * value only when its counter wraps, so a note never changes in the middle of a period: at a
 * note's start the back end ends the period in progress, at the counter's next count, and the
 * new note's first period starts there, in the level the pin is at. A high half in progress
 * goes on into the new note's high half (the pin is held high by the GPIO's override while
 * the counter jumps); a low half in progress goes on through a first period that is low for
 * the new note's low half. No half is ever cut short and no edge is added: the wave is never
 * cut, and a note's first edge comes a half of its own after its start; after silence, a note
 * starts with its rising edge. Within a few counts of a falling edge the change is made as the
 * edge passes, and within a few of the wrap just after it; a wrap a little further off is put
 * off, the low half starting again where it is. A pause lets the high half in progress end and
 * holds the pin low.
 *
 * The choice of divider and TOP is a pure function, for any clock. The back end needs
 * SONGLIB_RP2040 defined (or the Pico SDK's PICO_RP2040), the PWM, IO_BANK0 and PADS_BANK0
 * blocks out of reset, and code built with optimization: the margins it keeps before an edge
 * are counted in the cycles that gcc -Os takes, twice over.
 */
#ifndef SONGLIB_RP2040_PWM_H
#define SONGLIB_RP2040_PWM_H

#include <stdint.h>

#include "songlib_tone_output.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A slice set for a frequency: its DIV register (8 integer bits and 4 fractional ones, 16 for
   1.0 to 4095 for 255.9375) and TOP. A period is (top + 1) * divider / 16 cycles of clk_sys. */
typedef struct {
  uint16_t divider;
  uint16_t top;
} songlib_rp2040_pwm_setting;

/* The setting whose period comes nearest the exact period of `frequency_chz` (hundredths of a
   hertz) at `clk_sys_hz`, ties going to the smaller divider, of the settings with four counts
   a period or more (two a half) and a short count: dividers up to 24.0, or up to twice the
   smallest that reaches the frequency where that is more. A change of note waits for the
   counter's next count, so a count is kept short; against every divider, this costs at most
   0.0005 cent on a note of octaves 1 to 8. Returns 0 (and leaves *setting) for 0 Hz, and for a
   frequency that no setting reaches: above clk_sys_hz / 4, or below about clk_sys_hz /
   16773120 (7.45 Hz at 125 MHz). */
uint8_t songlib_rp2040_pwm_choose(uint32_t clk_sys_hz, uint32_t frequency_chz,
                                  songlib_rp2040_pwm_setting* setting);

#if defined(SONGLIB_RP2040) || (defined(PICO_RP2040) && PICO_RP2040)
#define SONGLIB_RP2040_PWM_OUTPUT 1

/* The back end's state: the tone prepared for next, worked out to the register, and what the
   slice holds; what a note's start reads first. */
typedef struct {
  uint32_t slice;                /* the address of its registers */
  uint32_t gpio_ctrl;            /* the address of the pin's GPIO_CTRL */
  uint32_t prepared_cc;          /* the CC register for the tone prepared */
  uint16_t top, compare;         /* latched: the period running now */
  uint16_t prepared_compare;     /* the tone's counts high */
  uint16_t prepared_bridge_top;  /* TOP of a first period that is low throughout */
  uint16_t prepared_guard_high;  /* the counts that must be left before a falling edge, */
  uint16_t prepared_guard_low;   /* and before the wrap, for a change now, */
  uint16_t prepared_guard_latch; /* and for one that the wrap latches */
  uint8_t pending;               /* pending_* waits for the next wrap */
  uint8_t slice_bit;
  uint8_t prepared_ok;
  uint8_t prepared_pitch; /* of the tone prepared */
  uint8_t gpio;
  songlib_rp2040_pwm_setting prepared;
  uint16_t pending_top, pending_compare; /* written, latched at the next wrap */
  uint16_t divider;
  uint32_t clk_sys_hz;
} songlib_rp2040_pwm;

/* Takes over the PWM slice of `gpio` (0 to 29; slice (gpio / 2) % 8, channel A for an even
   pin, B for an odd one) and the pin, silent, and makes `output` play there. clk_sys runs at
   `clk_sys_hz`. Waits for one period of the slice (at most 0.5 ms at 125 MHz), so that what it
   holds is known. The slice's interrupt is left alone; nothing else may use the slice. */
void songlib_rp2040_pwm_output_init(songlib_rp2040_pwm* pwm, songlib_tone_output* output,
                                    uint8_t gpio, uint32_t clk_sys_hz);

#endif

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_RP2040_PWM_H */
