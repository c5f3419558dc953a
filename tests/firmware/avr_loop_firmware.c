/* A firmware for the AVR test: examples/avr's program (main.c) with every song played twice
   over by the player's loop: the loop is on from the start and turned off half way through the
   second pass, so that that pass is the last. Pin 13 is lit while a song plays, pin 8 while
   the player updates, each song's name goes out over the serial port after it, as in the
   example; the harness holds each song to its listing twice over. A song's length comes from
   the notation core, read through once. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>

#define SONGLIB_DATA_DEFINE
#include "microsecond_clock.h"
#include "serial_port.h"
#include "songlib.h"
#include "songlib_player.h"
#include "songlib_reader.h"
#include "songlib_timer1.h"

#define LED _BV(PORTB5)
#define UPDATE_PIN _BV(PORTB0)
#define CLOCK_START_US (UINT32_MAX - 3000000UL)
/* Idle only when the next note is further off than a tick of the clock and a bit. */
#define IDLE_BEFORE_US 300

static uint32_t length_of(const songlib* lib, const songlib_song* song) {
  songlib_notation notation;
  songlib_note note;
  songlib_notation_begin_bytes(&notation, lib->bytes + song->offset, song->length, 1);
  while (songlib_notation_next(&notation, &note) == SONGLIB_NOTATION_NOTE) {
  }
  return (uint32_t)songlib_notation_time_us(&notation);
}

static void play_twice(songlib_player* player, const songlib* lib, const songlib_song* song) {
  const uint32_t length = length_of(lib, song);
  char name[24];
  uint32_t start, now;
  songlib_player_set_loop(player, 1);
  if (songlib_player_load(player, lib, song) != SONGLIB_PLAYER_OK) {
    serial_print("a song that cannot be played\n");
    return;
  }
  PORTB |= LED;
  start = clock_micros();
  songlib_player_play(player, start);
  set_sleep_mode(SLEEP_MODE_IDLE);
  for (;;) {
    now = clock_micros();
    if (now - start > length + length / 2) songlib_player_set_loop(player, 0);
    PORTB |= UPDATE_PIN;
    songlib_player_update(player, now);
    PORTB &= (uint8_t)~UPDATE_PIN;
    if (!songlib_player_playing(player)) break;
    if ((int32_t)(songlib_player_next_us(player) - now) > IDLE_BEFORE_US) sleep_mode();
  }
  PORTB &= (uint8_t)~LED;
  songlib_player_name(player, name, sizeof name);
  serial_print(name);
  serial_put('\n');
}

int main(void) {
  songlib lib;
  songlib_song song;
  songlib_tone_output output;
  songlib_player player;
  uint8_t slot;
  serial_start();
  DDRB |= LED | UPDATE_PIN;
  songlib_timer1_output_init(&output);
  songlib_player_init(&player, &output);
  clock_start(CLOCK_START_US);
  if (songlib_open_progmem(&lib, songlib_data, SONGLIB_DATA_SIZE) != SONGLIB_OK) {
    serial_print("the library is broken\n");
  }
  for (slot = 0; slot < songlib_count(&lib); ++slot) {
    if (songlib_song_at(&lib, slot, &song) == SONGLIB_OK) play_twice(&player, &lib, &song);
  }
  serial_flush();
  cli();
  sleep_cpu(); /* asleep with interrupts off: the end, also for a simulator */
  return 0;
}
