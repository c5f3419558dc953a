/* songlib_player: see songlib_player.h. */
#include "songlib_player.h"

#include <stddef.h>

#define PLAYING 1
#define LOADED 2 /* a song is loaded and not yet played */
#define LOOPING 4
#define NEXT_STARTS_PASS 8 /* the note read ahead is the first of a loop's next pass */
#define READ_DUE 16        /* the note after the one played is to be read */
#define TIME_DUE 32        /* the note played is to be timed */
#define HAS_NEXT 64        /* a note is read ahead; without one the end is due */
#define NAMED 128          /* the song loaded last was read whole: it has a name */

/* An update this late may find the note due over already: the shortest note (a 32nd at
   b=900) lasts 8333 us. */
#define LATE_US 8192
#define SILENCE SONGLIB_PITCH(SONGLIB_PAUSE, 0)

/* Whether `at` has come at `now`, on a clock that wraps: differences of up to 2^31 us (35
   minutes) either way read right. */
static uint8_t has_come(uint32_t now, uint32_t at) { return (int32_t)(now - at) >= 0; }

static void sound(const songlib_player* player, uint8_t pitch, uint8_t ahead) {
  player->output.tone(player->output.context, pitch, ahead);
}

/* When the next thing is due: the note read ahead, or the end, once the note played is timed;
   till then the start of the note played, which has come. */
static uint32_t due(const songlib_player* player) {
  return (uint32_t)songlib_notation_time_us(&player->notation);
}

/* Reads the note after the one played and tells the back end. At the end of a looping song
   it is the first note of the next pass, read ahead like any other, so that the pass starts
   exactly at the end. A note is only trusted when what follows it was read too: without one,
   after an error, the end is due where the notes timed end. */
static void read_step(songlib_player* player) {
  uint8_t flags = player->flags & (uint8_t) ~(READ_DUE | HAS_NEXT | NEXT_STARTS_PASS);
  songlib_written_note note;
  uint8_t step = (uint8_t)songlib_notation_read(&player->notation, &note);
  if (step == SONGLIB_NOTATION_END && (flags & LOOPING)) {
    songlib_notation_restart(&player->notation);
    step = (uint8_t)songlib_notation_read(&player->notation, &note);
    flags |= NEXT_STARTS_PASS;
  }
  if (step == SONGLIB_NOTATION_NOTE) {
    flags |= HAS_NEXT;
    player->next.pitch = note.pitch;
    player->next.length = (uint8_t)((player->next.length & 0xF0) | note.length);
    sound(player, note.pitch, 1);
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

/* Reads the whole text that a begin started once, every note to its end, and then its first
   note again: on an error nothing plays (a song that played is silenced). */
static songlib_player_status finish_load(songlib_player* player, uint8_t was_playing) {
  songlib_player_status status;
  songlib_written_note note;
  while (songlib_notation_read(&player->notation, &note) == SONGLIB_NOTATION_NOTE) {
  }
  status = songlib_player_last_status(player);
  if (status == SONGLIB_PLAYER_OK) {
    player->flags |= NAMED;
    songlib_notation_restart(&player->notation);
    read_step(player);
    if (player->flags & HAS_NEXT) player->flags |= LOADED;
  }
  if (!(player->flags & LOADED) && was_playing) sound(player, SILENCE, 0);
  return songlib_player_last_status(player);
}

/* What a load starts from: nothing played or loaded; whether a song played. */
static uint8_t start_load(songlib_player* player) {
  uint8_t was_playing = player->flags & PLAYING;
  player->flags &= LOOPING;
  return was_playing;
}

void songlib_player_init(songlib_player* player, const songlib_tone_output* output) {
  player->output = *output;
  player->flags = 0;
  /* No text: sound, and the time 0. */
  player->notation.flags = 0;
  player->notation.notes_start = 0;
  player->notation.elapsed_us = 0;
  player->notation.remainder = 0;
  player->notation.header.tempo = SONGLIB_NOTATION_DEFAULT_TEMPO;
}

songlib_player_status songlib_player_load_text(songlib_player* player, songlib_byte_at_fn byte_at,
                                               void* context) {
  uint8_t was_playing = start_load(player);
  songlib_notation_begin(&player->notation, byte_at, context);
  return finish_load(player, was_playing);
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
  {
    uint8_t was_playing = start_load(player);
    songlib_notation_begin_bytes(&player->notation, lib->bytes + song->offset, song->length,
                                 lib->in_progmem);
    return finish_load(player, was_playing);
  }
}

songlib_player_status songlib_player_load_progmem(songlib_player* player, const char* text) {
  uint8_t was_playing = start_load(player);
  songlib_notation_begin_bytes(&player->notation, text, SONGLIB_NOTATION_NONE, 1);
  return finish_load(player, was_playing);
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

uint32_t songlib_player_next_us(const songlib_player* player) { return due(player); }

uint8_t songlib_player_update(songlib_player* player, uint32_t now_us) {
  for (;;) {
    const uint8_t flags = player->flags;
    if (!(flags & PLAYING)) return 0;
    if (flags & READ_DUE) {
      read_step(player);
      /* The timing of the note played is the next update's. */
      if (flags & TIME_DUE) return 0;
    } else if (flags & TIME_DUE) {
      songlib_notation_time(&player->notation, player->next.length >> 4);
      player->flags = flags & (uint8_t)~TIME_DUE;
    } else if (!has_come(now_us, due(player))) {
      return 0;
    } else if (!(flags & HAS_NEXT) || (flags & (NEXT_STARTS_PASS | LOOPING)) == NEXT_STARTS_PASS) {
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
    } else if (now_us - due(player) < LATE_US) {
      /* On time: the tone first, the rest in the next updates. */
      sound(player, player->next.pitch, 0);
      player->next.length = (uint8_t)(player->next.length << 4);
      player->flags = flags | READ_DUE | TIME_DUE;
      return 0;
    } else {
      /* Late: a note that is over already is skipped. */
      songlib_notation_time(&player->notation, player->next.length & 15);
      if (!has_come(now_us, due(player))) sound(player, player->next.pitch, 0);
      player->flags = flags | READ_DUE;
      continue;
    }
    /* After a step due at once: late when what comes next is due already. */
    if (!has_come(now_us, due(player))) return 0;
  }
}

uint8_t songlib_player_name(const songlib_player* player, char* buffer, uint8_t size) {
  if (player->flags & NAMED) return songlib_notation_name(&player->notation, buffer, size);
  if (size != 0) buffer[0] = '\0';
  return 0;
}
