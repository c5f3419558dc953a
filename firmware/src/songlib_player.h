/*
 * songlib_player: plays a song without blocking: a song of a library (songlib_reader.h), a
 * text in program memory, or any text a byte function gives (songlib_byte_source.h). The
 * firmware calls songlib_player_update with the time from its loop, or from a timer
 * interrupt; the player reads the text one note ahead (songlib_notation.h) and sends each tone
 * to a back end (songlib_tone_output.h) when it is due. C99, no heap, no stdio, no floating
 * point.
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
 * refused before a note sounds, and then reads and times its first note. From then on a note
 * takes three steps: playing it when it is due; reading the one after it
 * (songlib_notation_read), due at once; and timing that one (songlib_notation_time), which
 * tells the back end, due at once too. An update does one step, so that none does a note's
 * whole work; only a late one does more, to catch up (call it again soon after one that had
 * work, as a loop does: songlib_player_next_us says when). No step needs a division or 64-bit
 * arithmetic, and a loop goes back to its first note without reading the name and settings
 * again. From a timer interrupt, call the load, play, start, stop and set_loop functions with
 * that interrupt masked.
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
  SONGLIB_PLAYER_ERROR_READ = 1,    /* the reader failed: the song could not be read whole */
  SONGLIB_PLAYER_ERROR_NOTATION = 2 /* the text is not in the notation: see notation.error */
} songlib_player_status;

typedef struct songlib_player songlib_player;

/* Told that a song has played to its end (or was cut short by a read error, see status), at
   `end_us`, when its last note ended: starting the next song at end_us leaves no gap. */
typedef void (*songlib_finished_fn)(void* context, songlib_player* player, uint32_t end_us);

/* A player. The caller owns it; status and notation (its header and error) may be read. What
   an update reads comes first: an 8-bit part reaches the first 64 bytes of a struct fastest. */
struct songlib_player {
  /* Private. */
  uint8_t flags; /* playing, a next note, looping, ... */
  /* Public. */
  uint8_t status; /* a songlib_player_status: why the last load failed, or the last song
                     stopped */
  /* Private. */
  songlib_tone_output output;
  songlib_song_source source; /* of a song of a library */
  songlib_note next;          /* the note due next: its start, on the caller's clock, is when
                                 the next note, the next note's reading, or the end is due */
  /* Public, once a song was loaded: its notation's header, and why it was refused. */
  songlib_notation notation;
  /* Private. */
  songlib_finished_fn finished;
  void* finished_context;
};

/* A stopped player that sends its tones to `output` (copied). */
void songlib_player_init(songlib_player* player, const songlib_tone_output* output);
/* Calls `finished(context, player, end_us)` whenever a song ends by itself; null for none. The
   callback may start another song. */
void songlib_player_on_finished(songlib_player* player, songlib_finished_fn finished,
                                void* context);
/* Loads `song` of `lib` to play, in place of any song playing; `lib` must outlive the song.
   Reads the whole text once to check it, then up to its first note: on an error nothing
   plays (a song that played is silenced), and the status says why. This takes a while (some
   2 ms for a song of 60 bytes on an ATmega328P at 16 MHz), so it comes before the song's
   start time. */
songlib_player_status songlib_player_load(songlib_player* player, const songlib* lib,
                                          const songlib_song* song);
/* The same for a zero-terminated text in AVR program memory (PROGMEM; elsewhere in memory),
   which must outlive the song. */
songlib_player_status songlib_player_load_progmem(songlib_player* player, const char* text);
/* The same for a text that `byte_at(context, position)` gives (songlib_byte_source.h). */
songlib_player_status songlib_player_load_text(songlib_player* player, songlib_byte_at_fn byte_at,
                                               void* context);
/* Plays the song just loaded from `now_us` on: its first note is due then. Does nothing when no
   song is loaded. */
void songlib_player_play(songlib_player* player, uint32_t now_us);
/* Loads and plays: the first note is late by the time loading took. */
songlib_player_status songlib_player_start(songlib_player* player, const songlib* lib,
                                           const songlib_song* song, uint32_t now_us);
/* Silences the output and stops, without calling back. */
void songlib_player_stop(songlib_player* player);
/* Whether the song starts again at its end (1) or stops there (0, the default); turned off, the
   pass that plays is the last. */
void songlib_player_set_loop(songlib_player* player, uint8_t loop);
/* Sends every tone that is due at `now_us`; call it often (a note is at least 8.3 ms long). */
void songlib_player_update(songlib_player* player, uint32_t now_us);
/* 1 while a song plays. */
uint8_t songlib_player_playing(const songlib_player* player);
/* While a song plays, when the next update has something to do: firmware that sleeps between
   updates can wake then. */
uint32_t songlib_player_next_us(const songlib_player* player);
/* Copies the name of the song loaded last, as its text gives it (songlib_notation.h), into
   `buffer` of `size` bytes with a zero byte, cut to fit; returns the bytes copied. */
uint8_t songlib_player_name(const songlib_player* player, char* buffer, uint8_t size);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_PLAYER_H */
