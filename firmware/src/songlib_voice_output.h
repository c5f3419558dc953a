/*
 * songlib_voice_output: where a player of several voices (songlib_ensemble.h) sends its
 * tones. The same as songlib_tone_output.h, with the voice: `play` sounds a frequency, in
 * hundredths of a hertz, on voice `voice` (0 for the first, the melody), or silences it for
 * 0; `prepare`, which may be null, is told the note that play sounds next on that voice as
 * soon as it is known, a note ahead, so that a back end does its work then.
 *
 * Back ends: a function of your own that takes the voice (songlib_voice_output_callback), for
 * any platform; and two voices on Timer1 of an AVR with a third where you like, such as
 * Timer2 (songlib_timer1_voices.h, songlib_timer2.h).
 */
#ifndef SONGLIB_VOICE_OUTPUT_H
#define SONGLIB_VOICE_OUTPUT_H

#include <stdint.h>

#include "songlib_notation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sounds `frequency_chz` hundredths of a hertz on `voice` from now on; 0 is silence. */
typedef void (*songlib_voice_tone_fn)(void* context, uint8_t voice, uint32_t frequency_chz);
/* Told the note whose frequency (note->frequency_chz, 0 for a pause) play gets next on
   `voice`. */
typedef void (*songlib_voice_prepare_fn)(void* context, uint8_t voice, const songlib_note* note);

typedef struct {
  songlib_voice_prepare_fn prepare; /* may be null */
  songlib_voice_tone_fn play;
  void* context;
} songlib_voice_output;

/* A back end that is one function: `tone(context, voice, frequency_chz)` at each note of each
   voice. */
void songlib_voice_output_callback(songlib_voice_output* output, songlib_voice_tone_fn tone,
                                   void* context);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_VOICE_OUTPUT_H */
