/*
 * songlib_player: plays a song without blocking: a text in program memory, a song of a
 * library in memory or in program memory (songlib_reader.h), or any text a byte function gives
 * (songlib_byte_source.h: a song of a library behind a read callback, say). The firmware calls
 * songlib_player_update with the time from its loop, or from a timer interrupt; the player
 * reads the text one note ahead (songlib_notation.h) and sends each tone to a back end
 * (songlib_tone_output.h) when it is due. C99, no heap, no stdio, no floating point; the
 * player holds all it needs, 32 bytes on an AVR.
 *
 *   songlib_player player;
 *   songlib_player_init(&player, &output);
 *   if (songlib_player_load(&player, &lib, &song) == SONGLIB_PLAYER_OK) {
 *     songlib_player_play(&player, micros());
 *     while (songlib_player_playing(&player)) songlib_player_update(&player, micros());
 *   }
 *
 *   static const char melody[] PROGMEM = "melody:d=8,o=5,b=140:c,e,g";
 *   songlib_player_load_progmem(&player, melody);
 *
 * Time is a 32-bit count of microseconds that wraps, as Arduino's micros() does after 71.6
 * minutes: the player only ever takes differences of it, so the wrap does not matter as long
 * as it is updated at least every 35 minutes. Note n is due at the song's start plus the
 * core's start of note n, so a late update delays that one note only, never the ones after
 * it, and the song does not drift from the clock however long it plays. An update so late
 * that a note is already over skips it. A looping song starts again exactly at its end.
 *
 * Loading a song reads its whole text once, so that a song that breaks the notation is
 * refused before a note sounds, and then reads its first note. From then on a note takes two
 * steps: playing it when it is due, and then timing it (songlib_notation_time: its length,
 * which says when the next note is due), the tone first; and reading the note after it
 * (songlib_notation_read), which tells the back end ahead of time, due at once, in the next
 * update, or the next few for a note of more than five bytes of text. An update does one step,
 * so that none does a note's whole work; only a late one does more, to catch up (call it again
 * soon after one that had work, as a loop does: songlib_player_next_us says when). No step
 * needs a division or 64-bit arithmetic, and a loop goes back to its first note without
 * reading the name and settings again, its time going on exactly. From a timer interrupt, call
 * the load, play, start, stop and set_loop functions with that interrupt masked.
 */
#ifndef SONGLIB_PLAYER_H
#define SONGLIB_PLAYER_H

#include <stdint.h>

#include "songlib_byte_source.h"
#include "songlib_notation.h"
#include "songlib_reader.h"
#include "songlib_tone_output.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  SONGLIB_PLAYER_OK = 0,
  SONGLIB_PLAYER_ERROR_READ = 1,    /* the text could not be read whole */
  SONGLIB_PLAYER_ERROR_NOTATION = 2 /* the text is not in the notation (with
                                       SONGLIB_NOTATION_DETAILS: see notation.error) */
} songlib_player_status;

/* A player. The caller owns it; notation.header may be read (and, with
   SONGLIB_NOTATION_DETAILS, notation.error, why a song was refused). */
typedef struct {
  songlib_notation notation; /* the song's text */
  /* Private. */
  uint8_t flags;             /* playing, loaded, looping, the steps due, ... */
  songlib_written_note next; /* the note read ahead, due when the core's time has come */
  songlib_tone_output output;
} songlib_player;

/* A stopped player that sends its tones to `output` (copied). */
void songlib_player_init(songlib_player* player, const songlib_tone_output* output);
/* Loads `song` of `lib`, a library in memory or in program memory, to play, in place of any
   song playing; `lib` must outlive the song. Reads the whole text once to check it, then up
   to its first note: on an error nothing plays (a song that played is silenced), and the
   status says why. This takes a while (some 2 ms for a song of 60 bytes on an ATmega328P at
   16 MHz), so it comes before the song's start time. A song of a library behind a read
   callback is loaded through a songlib_song_source with songlib_player_load_text; here it is
   SONGLIB_PLAYER_ERROR_READ. */
songlib_player_status songlib_player_load(songlib_player* player, const songlib* lib,
                                          const songlib_song* song);
/* The same for a zero-terminated text in AVR program memory (PROGMEM; elsewhere in memory),
   which must outlive the song. */
songlib_player_status songlib_player_load_progmem(songlib_player* player, const char* text);
/* The same for a text that `byte_at(context, position)` gives (songlib_byte_source.h); the
   context must outlive the song. */
songlib_player_status songlib_player_load_text(songlib_player* player, songlib_byte_at_fn byte_at,
                                               void* context);
/* Plays the song just loaded from `now_us` on: its first note is due then. Does nothing when no
   song is loaded. */
void songlib_player_play(songlib_player* player, uint32_t now_us);
/* Loads and plays: the first note is late by the time loading took. */
songlib_player_status songlib_player_start(songlib_player* player, const songlib* lib,
                                           const songlib_song* song, uint32_t now_us);
/* Silences the output and stops. */
void songlib_player_stop(songlib_player* player);
/* Whether the song starts again at its end (1) or stops there (0, the default); turned off, the
   pass that plays is the last. */
void songlib_player_set_loop(songlib_player* player, uint8_t loop);
/* Sends every tone that is due at `now_us`; call it often (a note is at least 8.3 ms long).
   Returns 1 when the song has ended by itself in this call (or was cut short by a read error,
   see the status), at songlib_player_next_us, when its last note ended: starting the next
   song there leaves no gap. */
uint8_t songlib_player_update(songlib_player* player, uint32_t now_us);
/* 1 while a song plays. */
uint8_t songlib_player_playing(const songlib_player* player);
/* When the next update has something to do: firmware that sleeps between updates can wake
   then; once a song has ended, when it ended. */
uint32_t songlib_player_next_us(const songlib_player* player);
/* Why the last load failed, or the last song stopped. */
songlib_player_status songlib_player_last_status(const songlib_player* player);
/* Copies the name of the song loaded last, as its text gives it (songlib_notation.h), into
   `buffer` of `size` bytes with a zero byte, cut to fit; returns the bytes copied. It reads
   the text again: from a timer interrupt, with that interrupt masked. */
uint8_t songlib_player_name(songlib_player* player, char* buffer, uint8_t size);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_PLAYER_H */
