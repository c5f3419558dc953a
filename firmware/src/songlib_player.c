/* songlib_player: see songlib_player.h. */
#include "songlib_player.h"

#include <stddef.h>

#if defined(__GNUC__)
#define SONGLIB_NOINLINE __attribute__((noinline))
#define SONGLIB_INLINE __inline__ __attribute__((always_inline))
#else
#define SONGLIB_NOINLINE
#define SONGLIB_INLINE
#endif

#define PLAYING 1
#define HAS_NEXT 2 /* the note read ahead is timed: it is due at next.start_us */
#define LOOPING 4
#define NEXT_STARTS_PASS 8 /* the note read ahead is the first of a loop's next pass */
#define LOADED 16          /* a song is loaded and not yet played */
#define NAMED 32           /* the song loaded last has a name: it was read whole */
#define READ_PENDING 64    /* the note after the one played is to be read */
#define TIME_PENDING 128   /* the note read is to be timed */

/* Whether `at` has come at `now`, on a clock that wraps: differences of up to 2^31 us (35
   minutes) either way read right. */
static uint8_t has_come(uint32_t now, uint32_t at) { return (int32_t)(now - at) >= 0; }

static void play(songlib_player* player, uint32_t frequency_chz) {
  player->output.play(player->output.context, frequency_chz);
}

/* When the next thing is due: the next note, or the song's end; while a step of reading is
   pending, the start of the note played last, which has come. */
static uint32_t due(const songlib_player* player) { return (uint32_t)player->next.start_us; }

/* The core's time: the start of the note read and not yet timed, or the end of the notes read
   (the core's time runs on the caller's clock once the song plays: songlib_player_play moves
   it there). */
SONGLIB_NOINLINE static uint32_t core_time(const songlib_player* player) {
  return (uint32_t)songlib_notation_time_us(&player->notation);
}

/* The first step of the note after the one played: reads it as written. At the end of a
   looping song it is the first note of the next pass, read ahead like any other, so that the
   pass starts exactly at the end. Without a note the end is due where the notes read end. A
   note is only trusted when what follows it was read too: after a read error the song ends
   where that note would have started. */
SONGLIB_NOINLINE static void read_step(songlib_player* player) {
  uint8_t flags = player->flags & (uint8_t) ~(HAS_NEXT | NEXT_STARTS_PASS | READ_PENDING);
  uint8_t step = (uint8_t)songlib_notation_read(&player->notation, &player->next);
  if (step == SONGLIB_NOTATION_END && (flags & LOOPING) && player->source.status == SONGLIB_OK) {
    songlib_notation_restart(&player->notation, core_time(player));
    step = (uint8_t)songlib_notation_read(&player->notation, &player->next);
    flags |= NEXT_STARTS_PASS;
  }
  if (player->source.status != SONGLIB_OK) {
    player->status = SONGLIB_PLAYER_ERROR_READ;
  } else if (step == SONGLIB_NOTATION_NOTE) {
    flags |= TIME_PENDING;
  } else if (step == SONGLIB_NOTATION_FAILED) {
    /* A text that was sound when it was loaded and is not now was changed. */
    player->status = SONGLIB_PLAYER_ERROR_NOTATION;
  }
  if (!(flags & TIME_PENDING)) {
    flags &= (uint8_t)~NEXT_STARTS_PASS;
    player->next.start_us = core_time(player);
  }
  player->flags = flags;
}

/* The second step: times the note read, which the back end learns ahead of time. */
SONGLIB_NOINLINE static void time_step(songlib_player* player) {
  songlib_notation_time(&player->notation, &player->next);
  player->flags = (uint8_t)((player->flags & ~TIME_PENDING) | HAS_NEXT);
  if (player->output.prepare != NULL) player->output.prepare(player->output.context, &player->next);
}

/* Both steps at once, where there is no hurry: the first note of a text read whole. */
static void read_next(songlib_player* player) {
  uint8_t step = (uint8_t)songlib_notation_read(&player->notation, &player->next);
  player->flags &= (uint8_t) ~(HAS_NEXT | NEXT_STARTS_PASS | READ_PENDING);
  if (player->source.status != SONGLIB_OK) {
    player->status = SONGLIB_PLAYER_ERROR_READ;
  } else if (step == SONGLIB_NOTATION_NOTE) {
    time_step(player);
  }
}

/* Reads the whole text that `code` began once, every note to its end, and then its first note
   again: on an error nothing plays (a song that played is silenced). */
static songlib_player_status finish_load(songlib_player* player, uint8_t code,
                                         uint8_t was_playing) {
  uint8_t step = SONGLIB_NOTATION_FAILED;
  if (code == SONGLIB_NOTATION_OK) {
    while ((step = (uint8_t)songlib_notation_next(&player->notation, &player->next)) ==
           SONGLIB_NOTATION_NOTE) {
    }
  }
  player->status = player->source.status != SONGLIB_OK ? SONGLIB_PLAYER_ERROR_READ
                   : step == SONGLIB_NOTATION_END      ? SONGLIB_PLAYER_OK
                                                       : SONGLIB_PLAYER_ERROR_NOTATION;
  if (player->status == SONGLIB_PLAYER_OK) {
    player->flags |= NAMED;
    songlib_notation_restart(&player->notation, 0);
    read_next(player);
    if (player->flags & HAS_NEXT) player->flags |= LOADED;
  }
  if (!(player->flags & LOADED) && was_playing) play(player, 0);
  return (songlib_player_status)player->status;
}

/* What a load starts from: nothing played or loaded, no read error; whether a song played. */
static uint8_t start_load(songlib_player* player) {
  uint8_t was_playing = player->flags & PLAYING;
  player->flags &= LOOPING;
  player->source.status = SONGLIB_OK;
  return was_playing;
}

void songlib_player_init(songlib_player* player, const songlib_tone_output* output) {
  player->output = *output;
  player->finished = NULL;
  player->finished_context = NULL;
  player->flags = 0;
  player->status = SONGLIB_PLAYER_OK;
  player->next.start_us = 0;
  player->source.status = SONGLIB_OK;
}

void songlib_player_on_finished(songlib_player* player, songlib_finished_fn finished,
                                void* context) {
  player->finished = finished;
  player->finished_context = context;
}

songlib_player_status songlib_player_load_text(songlib_player* player, songlib_byte_at_fn byte_at,
                                               void* context) {
  uint8_t was_playing = start_load(player);
  return finish_load(player, songlib_notation_begin(&player->notation, byte_at, context),
                     was_playing);
}

songlib_player_status songlib_player_load(songlib_player* player, const songlib* lib,
                                          const songlib_song* song) {
  uint8_t was_playing = start_load(player);
  uint8_t code;
  songlib_song_source_init(&player->source, lib, song);
  /* A library in memory or in program memory is read straight from there. */
  if (lib->bytes != NULL) {
    code = songlib_notation_begin_bytes(&player->notation, lib->bytes + song->offset, song->length,
                                        lib->in_progmem);
  } else {
    code = songlib_notation_begin(&player->notation, songlib_song_source_next, &player->source);
  }
  return finish_load(player, code, was_playing);
}

songlib_player_status songlib_player_load_progmem(songlib_player* player, const char* text) {
  uint8_t was_playing = start_load(player);
  return finish_load(
      player, songlib_notation_begin_bytes(&player->notation, text, SONGLIB_NOTATION_NONE, 1),
      was_playing);
}

void songlib_player_play(songlib_player* player, uint32_t now_us) {
  if (!(player->flags & LOADED)) return;
  player->flags = (uint8_t)((player->flags & ~LOADED) | PLAYING);
  /* The song's time moves onto the caller's clock: the first note is due now. */
  player->notation.elapsed_us += now_us;
  player->next.start_us += now_us;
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
  play(player, 0);
}

void songlib_player_set_loop(songlib_player* player, uint8_t loop) {
  if (loop) {
    player->flags |= LOOPING;
  } else {
    player->flags &= (uint8_t)~LOOPING;
  }
}

uint8_t songlib_player_playing(const songlib_player* player) { return player->flags & PLAYING; }

uint32_t songlib_player_next_us(const songlib_player* player) { return due(player); }

/* At the song's end: silence and the callback, or, for a loop turned on during the last note,
   the next pass from here. */
SONGLIB_NOINLINE static void song_ended(songlib_player* player) {
  uint32_t end_us = due(player);
  if ((player->flags & (LOOPING | NEXT_STARTS_PASS)) == LOOPING &&
      player->status == SONGLIB_PLAYER_OK) {
    /* Its first note is to be read, due at once: the next step does it. */
    songlib_notation_restart(&player->notation, end_us);
    player->flags |= READ_PENDING;
    return;
  }
  player->flags &= (uint8_t) ~(PLAYING | HAS_NEXT | NEXT_STARTS_PASS);
  play(player, 0);
  if (player->finished != NULL) player->finished(player->finished_context, player, end_us);
}

/* Does one step of what is pending or due: reads the next note, times it, plays it, or ends
   the song. Returns whether what comes next is due already, so that an update on time does
   one step and a late one catches up. */
static uint8_t step(songlib_player* player, uint32_t now_us) {
  uint8_t flags = player->flags;
  if (!(flags & PLAYING)) return 0;
  if (flags & READ_PENDING) {
    read_step(player);
    return has_come(now_us, core_time(player)); /* the start of the note read, or the end */
  }
  if (flags & TIME_PENDING) {
    time_step(player);
  } else if (!has_come(now_us, due(player))) {
    return 0;
  } else if (!(flags & HAS_NEXT) || (flags & (NEXT_STARTS_PASS | LOOPING)) == NEXT_STARTS_PASS) {
    /* The end, or the start of a pass that the loop, turned off since, would have played. */
    song_ended(player);
  } else {
    /* A note that is over already is skipped; either way the note after it is to be read,
       which is due now, in the next update. */
    player->flags = (uint8_t)((flags & ~HAS_NEXT) | READ_PENDING);
    if (!has_come(now_us, due(player) + player->next.length_us)) {
      play(player, player->next.frequency_chz);
      return 0;
    }
  }
  return has_come(now_us, due(player));
}

/* Kept out of songlib_player_update, so that an update with nothing to do costs a
   comparison. */
SONGLIB_NOINLINE static void play_due(songlib_player* player, uint32_t now_us) {
  while (step(player, now_us)) {
  }
}

void songlib_player_update(songlib_player* player, uint32_t now_us) {
  uint8_t flags = player->flags;
  if (!(flags & PLAYING)) return;
  /* The reading of a note, the longest step, starts here, with as little around it as can be;
     the rest, and a late update's catching up, in play_due. */
  if (flags & READ_PENDING) {
    read_step(player);
    /* Late only when the note read starts before now: its start, rounded, is the core's time
       or a microsecond after it, which play_due tells apart. */
    if ((int32_t)(now_us - (uint32_t)player->notation.elapsed_us) < 0) return;
  } else if (!(flags & TIME_PENDING) && !has_come(now_us, due(player))) {
    return;
  }
  play_due(player, now_us);
}

uint8_t songlib_player_name(const songlib_player* player, char* buffer, uint8_t size) {
  const songlib_notation* notation = &player->notation;
  songlib_position at = notation->header.name_start;
  uint8_t copied = 0;
  int16_t byte;
  if (size == 0) return 0;
  if (player->flags & NAMED) {
    while (copied + 1u < size && at < notation->header.name_end &&
           (byte = songlib_notation_byte(notation, at++)) >= 0) {
      buffer[copied++] = (char)byte;
    }
  }
  buffer[copied] = '\0';
  return copied;
}
