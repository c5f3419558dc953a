/*
 * songlib_ensemble: plays a song of several voices without blocking, each voice a text of the
 * notation (songlib_notation.h), all on one clock: a melody with its bass, or a trio, on two
 * or three pins. Each voice is a song of a library (songlib_reader.h), a text in program
 * memory, or any text a byte function gives; a library's group of voices (songlib_voices.h)
 * loads in one call. The tones go to a back end that takes the voice (songlib_voice_output.h).
 * C99, no heap, no stdio, no floating point; the caller holds every byte of state, the voices
 * in an array of its own: 16 bytes for the ensemble and 35 a voice on an AVR.
 *
 *   songlib_ensemble_voice voices[3];
 *   songlib_ensemble ensemble;
 *   songlib_ensemble_init(&ensemble, voices, 3, &output);
 *   if (songlib_ensemble_load_group(&ensemble, &lib, "trio") == SONGLIB_ENSEMBLE_OK) {
 *     songlib_ensemble_play(&ensemble, micros());
 *     while (songlib_ensemble_playing(&ensemble)) songlib_ensemble_update(&ensemble, micros());
 *   }
 *
 * Time is a 32-bit count of microseconds that wraps, as Arduino's micros() does; only its
 * differences count. Every note of every voice is due at the song's start plus the core's
 * start of that note, counted exactly from the song's beginning, so the voices never drift
 * apart, nor from the clock, however long they play: notes that start together in two voices
 * are due at the same microsecond and are sent in the same update, one voice after the
 * other. A late update delays only the notes due then; one so late that a note is over skips
 * it.
 *
 * Loading a voice reads its whole text once, so that a voice that breaks the notation is
 * refused before a note sounds, then reads its first note. From then on a note of a voice
 * takes two steps, as in the player of one voice (songlib_player.h): playing it when it is
 * due, and timing it, the tones first; and reading the note after it, which tells the back
 * end ahead of time, in the next update, or the next few for a note of more than five bytes
 * of text. An update either plays every note that is due, in every voice, or does one step of
 * reading, for the first voice that has one to do: so notes that start together go out
 * together, and no update does more than one call of the core's reading. Call it often (a
 * loop does), or see songlib_ensemble_next_us. The song ends when its last voice ends; each
 * voice falls silent at its own end. From a timer interrupt, call the load, play and stop
 * functions with that interrupt masked.
 */
#ifndef SONGLIB_ENSEMBLE_H
#define SONGLIB_ENSEMBLE_H

#include <stdint.h>

#include "songlib_byte_source.h"
#include "songlib_notation.h"
#include "songlib_reader.h"
#include "songlib_voice_output.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The most voices an ensemble plays. */
#define SONGLIB_ENSEMBLE_MAX_VOICES 16

typedef enum {
  SONGLIB_ENSEMBLE_OK = 0,
  SONGLIB_ENSEMBLE_ERROR_READ = 1,     /* the text of a voice could not be read whole */
  SONGLIB_ENSEMBLE_ERROR_NOTATION = 2, /* a voice is not in the notation (with
                                          SONGLIB_NOTATION_DETAILS: see its notation.error) */
  SONGLIB_ENSEMBLE_ERROR_NO_GROUP = 3, /* the library holds no whole group of that name */
  SONGLIB_ENSEMBLE_ERROR_VOICE = 4     /* the ensemble has no voice of that number */
} songlib_ensemble_status;

/* One voice. The caller owns an array of them; notation.header (and, with
   SONGLIB_NOTATION_DETAILS, notation.error, why it was refused) may be read once the voice was
   loaded. */
typedef struct {
  songlib_notation notation; /* the voice's text */
  /* Private. */
  uint8_t flags;              /* loaded, sounding, what is due next */
  songlib_written_note next;  /* the note read ahead, due when the core's time has come */
  songlib_song_source source; /* a song of a library behind a read callback */
} songlib_ensemble_voice;

/* A player of several voices. The caller owns it; status and failed_voice may be read. */
typedef struct {
  /* Private. */
  uint8_t flags;
  /* Public. */
  uint8_t status;       /* a songlib_ensemble_status: why the last load failed, or a voice
                           stopped early */
  uint8_t failed_voice; /* the voice that status is about */
  /* Private. */
  uint8_t count;       /* voices in the array */
  uint16_t due_voices; /* the voices due at due_us, one bit each */
  uint32_t due_us;     /* when the soonest voice is due; once the song has ended, its end */
  songlib_ensemble_voice* voices;
  songlib_voice_output output;
} songlib_ensemble;

/* A stopped ensemble of the `count` voices at `voices` (which it owns from now on; at most
   SONGLIB_ENSEMBLE_MAX_VOICES are used), voice n sounding on voice n of `output` (copied);
   voice 0 is the melody. */
void songlib_ensemble_init(songlib_ensemble* ensemble, songlib_ensemble_voice* voices,
                           uint8_t count, const songlib_voice_output* output);

/* Loads `song` of `lib` into `voice` (0 to count - 1), to play with the voices loaded beside
   it; `lib` must outlive the song. A library in memory or in program memory is read straight
   from there, one behind a read callback through the voice's own songlib_song_source. A song
   that plays is stopped first. Reads the whole text once to check it, then up to its first
   note: on an error the voice is not loaded, and the status and failed_voice say why. This
   takes a while (some 2 ms for a text of 60 bytes on an ATmega328P at 16 MHz), so it comes
   before the song's start time. */
songlib_ensemble_status songlib_ensemble_load(songlib_ensemble* ensemble, uint8_t voice,
                                              const songlib* lib, const songlib_song* song);
/* The same for a zero-terminated text in AVR program memory (PROGMEM; elsewhere in memory),
   which must outlive the song. */
songlib_ensemble_status songlib_ensemble_load_progmem(songlib_ensemble* ensemble, uint8_t voice,
                                                      const char* text);
/* The same for a text that `byte_at(context, position)` gives (songlib_byte_source.h); the
   context must outlive the song. */
songlib_ensemble_status songlib_ensemble_load_text(songlib_ensemble* ensemble, uint8_t voice,
                                                   songlib_byte_at_fn byte_at, void* context);
/* Loads the voices of `group` of `lib` (songlib_voices.h), and no other: GROUP.1 into voice 0,
   GROUP.2 into voice 1, and so on. A group of more voices than the ensemble has keeps its
   last, the bass, in the ensemble's last voice and leaves out the middle voices that do not
   fit; an ensemble of more voices than the group leaves the rest silent. On an error no voice
   is loaded. */
songlib_ensemble_status songlib_ensemble_load_group(songlib_ensemble* ensemble, const songlib* lib,
                                                    const char* group);
/* Plays the voices just loaded from `now_us` on: their first notes are due then. Does nothing
   when no voice is loaded, or while a song plays. */
void songlib_ensemble_play(songlib_ensemble* ensemble, uint32_t now_us);
/* Silences every voice and stops. */
void songlib_ensemble_stop(songlib_ensemble* ensemble);
/* Sends every tone that is due at `now_us`, or does a step of reading; call it often (a note
   is at least 8.3 ms long). Returns 1 when the song has ended by itself in this call, at
   songlib_ensemble_next_us, its last voice's end: starting the next song there leaves no
   gap. */
uint8_t songlib_ensemble_update(songlib_ensemble* ensemble, uint32_t now_us);
/* 1 while a song plays. */
uint8_t songlib_ensemble_playing(const songlib_ensemble* ensemble);
/* When the next update has something to do (a time long past while a step of reading is
   waiting): firmware that sleeps between updates can wake then; once a song has ended, when it
   ended. */
uint32_t songlib_ensemble_next_us(const songlib_ensemble* ensemble);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_ENSEMBLE_H */
