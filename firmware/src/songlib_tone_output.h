/*
 * songlib_tone_output: where the player sends its tones. A back end is one function and its
 * context: `tone(context, pitch, ahead)` is told each note's pitch (songlib_notation.h:
 * SONGLIB_PITCH_SEMITONE and SONGLIB_PITCH_OCTAVE of it, the semitone SONGLIB_PAUSE for a
 * pause) twice: a note ahead, as soon as it is read (ahead 1), so that a back end with work to
 * do (a divider to search) does it then; and when it is due (ahead 0), when it sounds that
 * pitch from now on, or stops the sound for a pause. songlib_notation_frequency_chz gives a
 * pitch's frequency. A back end that has no work ahead returns at once when ahead is 1.
 *
 * Back ends: any function of your own (songlib_tone_output_callback), Timer1 of an AVR
 * (songlib_timer1.h), Arduino's tone() (songlib_arduino_tone.h), a PWM slice of an RP2040
 * (songlib_rp2040_pwm.h).
 */
#ifndef SONGLIB_TONE_OUTPUT_H
#define SONGLIB_TONE_OUTPUT_H

#include <stdint.h>

#include "songlib_notation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Told the pitch that sounds next (ahead 1), or that sounds from now on (ahead 0). */
typedef void (*songlib_tone_fn)(void* context, uint8_t pitch, uint8_t ahead);

typedef struct {
  songlib_tone_fn tone;
  void* context;
} songlib_tone_output;

/* A back end that is one function of your own: `tone(context, pitch, ahead)`. */
void songlib_tone_output_callback(songlib_tone_output* output, songlib_tone_fn tone, void* context);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_TONE_OUTPUT_H */
