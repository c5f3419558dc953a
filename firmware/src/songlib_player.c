/* songlib_player: see songlib_player.h. */
#include "songlib_player.h"

#include <stddef.h>

/* Kept out of line: avr-gcc would copy them into every caller. */
#if defined(__GNUC__)
#define SONGLIB_NOINLINE __attribute__((noinline))
#define SONGLIB_INLINE __inline__ __attribute__((always_inline))
#else
#define SONGLIB_NOINLINE
#define SONGLIB_INLINE
#endif

#define PLAYING 1
#define LOADED 2 /* a song is loaded and not yet played */
#define LOOPING 4
#define NEXT_STARTS_PASS 8 /* the note read ahead is the first of a loop's next pass */
#define READ_DUE 16        /* the note after the one played is to be read: at once */
#define HAS_NEXT 32        /* a note is read ahead; without one the end is due */

/* An update this late may find the note due over already: the shortest note (a 32nd at
   b=900) lasts 8333 us. */
#define LATE_US 8192
#define SILENCE SONGLIB_PITCH(SONGLIB_PAUSE, 0)
#define READ_AT_ONCE_US 0x40000000UL

static void sound(const songlib_player* player, uint8_t pitch, uint8_t ahead) {
  player->output.tone(player->output.context, pitch, ahead);
}

/* When the note read ahead is due, or the end: the core's time, once the note played is
   timed, which the update that plays it does. */
static uint32_t due(const songlib_player* player) {
  return (uint32_t)songlib_notation_time_us(&player->notation);
}

/* How late it is at `now` for what is due, on a clock that wraps (differences of up to 2^31
   us, 35 minutes, either way read right): NOT_YET, ON_TIME, or LATE by LATE_US or more. */
#define NOT_YET 0
#define ON_TIME 1
#define LATE 2
SONGLIB_NOINLINE static uint8_t lateness(const songlib_player* player, uint32_t now_us) {
  const songlib_notation* notation = &player->notation;
  uint32_t late = now_us - (uint32_t)notation->elapsed_us;
  /* The core's time rounded, as songlib_notation_time_us gives it: a microsecond on from a
     half. */
  if ((uint16_t)(2 * notation->remainder) >= notation->header.tempo) --late;
  if ((int32_t)late < 0) return NOT_YET;
  return late < LATE_US ? ON_TIME : LATE;
}

/* Reads the note after the one played and tells the back end. At the end of a looping song
   it is the first note of the next pass, read ahead like any other, so that the pass starts
   exactly at the end. A note is only trusted when what follows it was read too: without one,
   after an error, the end is due where the notes timed end. */
static SONGLIB_INLINE void read_step(songlib_player* player) {
  uint8_t flags = player->flags;
  const uint8_t step = (uint8_t)songlib_notation_read(&player->notation, &player->next);
  if (step == SONGLIB_NOTATION_MORE) return; /* read on in the next update */
  if (step == SONGLIB_NOTATION_END && (flags & LOOPING)) {
    /* The next pass: its first note is read in the next update. */
    songlib_notation_restart(&player->notation);
    player->flags = flags | NEXT_STARTS_PASS;
    return;
  }
  flags &= (uint8_t)~READ_DUE;
  if (step == SONGLIB_NOTATION_NOTE) {
    flags |= HAS_NEXT;
    sound(player, player->next.pitch, 1);
  } else {
    flags &= (uint8_t)~NEXT_STARTS_PASS;
  }
  player->flags = flags;
}

songlib_player_status songlib_player_last_status(const songlib_player* player) {
  uint8_t failure = songlib_notation_failure(&player->notation);
  if (failure & SONGLIB_NOTATION_READ_ERROR_FLAG) return SONGLIB_PLAYER_ERROR_READ;
  return failure ? SONGLIB_PLAYER_ERROR_NOTATION : SONGLIB_PLAYER_OK;
}

/* Reads the next note whole, however many blanks it takes. */
static uint8_t read_through(songlib_player* player) {
  uint8_t step;
  while ((step = (uint8_t)songlib_notation_read(&player->notation, &player->next)) ==
         SONGLIB_NOTATION_MORE) {
  }
  return step;
}

/* Reads the whole text that a begin started once, every note to its end, and then its first
   note again: on an error nothing plays (a song that played is silenced). */
static songlib_player_status finish_load(songlib_player* player) {
  const uint8_t was_playing = player->flags & PLAYING;
  player->flags &= LOOPING;
  while (read_through(player) == SONGLIB_NOTATION_NOTE) {
  }
  if (!songlib_notation_failure(&player->notation)) {
    songlib_notation_restart(&player->notation);
    if (read_through(player) == SONGLIB_NOTATION_NOTE) {
      player->flags |= HAS_NEXT | LOADED;
      sound(player, player->next.pitch, 1);
    }
  }
  if (!(player->flags & LOADED) && was_playing) sound(player, SILENCE, 0);
  return songlib_player_last_status(player);
}

void songlib_player_init(songlib_player* player, const songlib_tone_output* output) {
  /* No text: stopped, sound, at the time 0. */
  uint8_t* byte = (uint8_t*)player;
  uint8_t left = sizeof *player;
  do {
    *byte++ = 0;
  } while (--left != 0);
  player->output = *output;
}

songlib_player_status songlib_player_load_text(songlib_player* player, songlib_byte_at_fn byte_at,
                                               void* context) {
  songlib_notation_begin(&player->notation, byte_at, context);
  return finish_load(player);
}

/* The byte function of a library that cannot be read from here: a read error. */
static int16_t unreadable(void* context, songlib_position position) {
  (void)context;
  (void)position;
  return -2;
}

songlib_player_status songlib_player_load(songlib_player* player, const songlib* lib,
                                          const songlib_song* song) {
  if (lib->bytes == NULL) return songlib_player_load_text(player, unreadable, NULL);
  songlib_notation_begin_bytes(&player->notation, lib->bytes + song->offset, song->length,
                               lib->in_progmem);
  return finish_load(player);
}

songlib_player_status songlib_player_load_progmem(songlib_player* player, const char* text) {
  songlib_notation_begin_bytes(&player->notation, text, SONGLIB_NOTATION_NONE, 1);
  return finish_load(player);
}

void songlib_player_play(songlib_player* player, uint32_t now_us) {
  if (!(player->flags & LOADED)) return;
  player->flags = (uint8_t)((player->flags & ~LOADED) | PLAYING);
  /* The song's time moves onto the caller's clock: the first note is due now. */
  player->notation.elapsed_us += now_us;
}

songlib_player_status songlib_player_start(songlib_player* player, const songlib* lib,
                                           const songlib_song* song, uint32_t now_us) {
  songlib_player_status status = songlib_player_load(player, lib, song);
  songlib_player_play(player, now_us);
  return status;
}

void songlib_player_stop(songlib_player* player) {
  if (!(player->flags & PLAYING)) return;
  player->flags &= (uint8_t)~PLAYING;
  sound(player, SILENCE, 0);
}

void songlib_player_set_loop(songlib_player* player, uint8_t loop) {
  if (loop) {
    player->flags |= LOOPING;
  } else {
    player->flags &= (uint8_t)~LOOPING;
  }
}

uint8_t songlib_player_playing(const songlib_player* player) { return player->flags & PLAYING; }

uint32_t songlib_player_next_us(const songlib_player* player) {
  /* A time long past, while the reading of a note is due at once. */
  return player->flags & READ_DUE ? due(player) - READ_AT_ONCE_US : due(player);
}

uint8_t songlib_player_update(songlib_player* player, uint32_t now_us) {
  uint8_t flags;
  while ((flags = player->flags) & PLAYING) {
    if (flags & READ_DUE) {
      read_step(player);
      /* A reading left for the next update: the next update goes on with it. */
      if (player->flags & READ_DUE) return 0;
    } else {
      const uint8_t late = lateness(player, now_us);
      if (late == NOT_YET) return 0;
      if (!(flags & HAS_NEXT) || (flags & (NEXT_STARTS_PASS | LOOPING)) == NEXT_STARTS_PASS) {
        /* The end, or the start of a pass that the loop, turned off since, would have played;
           a loop turned on during the last note goes on from here. */
        if ((flags & (LOOPING | HAS_NEXT)) == LOOPING &&
            !songlib_notation_failure(&player->notation)) {
          songlib_notation_restart(&player->notation);
          player->flags = flags | READ_DUE;
          continue;
        }
        player->flags = flags & (uint8_t) ~(PLAYING | HAS_NEXT | NEXT_STARTS_PASS);
        sound(player, SILENCE, 0);
        return 1;
      }
      /* On time, the tone comes first; late, a note that is over already is skipped. The
         reading of the next one is the next update's. */
      if (late == ON_TIME) sound(player, player->next.pitch, 0);
      songlib_notation_time(&player->notation, player->next.length);
      if (late == LATE && lateness(player, now_us) == NOT_YET) {
        sound(player, player->next.pitch, 0);
      }
      player->flags = (uint8_t)((flags & ~(HAS_NEXT | NEXT_STARTS_PASS)) | READ_DUE);
      if (late == ON_TIME) return 0;
      continue;
    }
    /* After a reading: late when the note read is due already. */
    if (lateness(player, now_us) == NOT_YET) return 0;
  }
  return 0;
}

uint8_t songlib_player_name(songlib_player* player, char* buffer, uint8_t size) {
  if (player->notation.notes_start != 0) {
    return songlib_notation_name(&player->notation, buffer, size);
  }
  if (size != 0) buffer[0] = '\0';
  return 0;
}
