/*
 * songlib_tone_output: where the player sends its tones. A back end is two calls and their
 * context: `play` sounds a frequency, in hundredths of a hertz, or stops the sound for 0;
 * `prepare`, which may be null, is told the note that play sounds next as soon as it is known,
 * a note ahead, so that a back end with work to do (a timer's prescaler and compare value)
 * does it then and not when the tone is due. It gets the whole note: its frequency, and its
 * semitone and octave, for a back end that looks its setting up in a table.
 *
 * Back ends: any function of your own (songlib_tone_output_callback), Timer1 of an AVR
 * (songlib_timer1.h), and Arduino's tone() (songlib_arduino_tone.h).
 */
#ifndef SONGLIB_TONE_OUTPUT_H
#define SONGLIB_TONE_OUTPUT_H

#include <stdint.h>

#include "songlib_notation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sounds `frequency_chz` hundredths of a hertz from now on; 0 is silence. */
typedef void (*songlib_tone_fn)(void* context, uint32_t frequency_chz);
/* Told the note whose frequency (note->frequency_chz, 0 for a pause) play gets next. */
typedef void (*songlib_prepare_fn)(void* context, const songlib_note* note);

typedef struct {
  songlib_prepare_fn prepare; /* may be null */
  songlib_tone_fn play;
  void* context;
} songlib_tone_output;

/* A back end that is one function: `tone(context, frequency_chz)` at each note. */
void songlib_tone_output_callback(songlib_tone_output* output, songlib_tone_fn tone, void* context);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_TONE_OUTPUT_H */
