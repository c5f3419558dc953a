/*
 * songlib_voice_output: where a player of several voices (songlib_ensemble.h) sends its
 * tones. The same as songlib_tone_output.h, with the voice: `tone(context, voice, pitch,
 * ahead)` is told each note's pitch on voice `voice` (0 for the first, the melody) twice: a
 * note ahead, as soon as it is read (ahead 1), so that a back end with work to do does it
 * then; and when it is due (ahead 0), when that voice sounds the pitch from now on, or falls
 * silent for a pause (the semitone SONGLIB_PAUSE, songlib_notation.h). A back end that has no
 * work ahead returns at once when ahead is 1.
 *
 * Back ends: a function of your own that takes the voice (songlib_voice_output_callback), for
 * any platform; and two voices on Timer1 of an AVR with a third on any back end of one voice,
 * such as Timer2's (songlib_timer1_voices.h, songlib_timer2.h).
 */
#ifndef SONGLIB_VOICE_OUTPUT_H
#define SONGLIB_VOICE_OUTPUT_H

#include <stdint.h>

#include "songlib_notation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Told the pitch that sounds next on `voice` (ahead 1), or that sounds there from now on
   (ahead 0). */
typedef void (*songlib_voice_tone_fn)(void* context, uint8_t voice, uint8_t pitch, uint8_t ahead);

typedef struct {
  songlib_voice_tone_fn tone;
  void* context;
} songlib_voice_output;

/* A back end that is one function of your own: `tone(context, voice, pitch, ahead)`. */
void songlib_voice_output_callback(songlib_voice_output* output, songlib_voice_tone_fn tone,
                                   void* context);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_VOICE_OUTPUT_H */
