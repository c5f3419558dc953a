/* An ATmega328P at 16 MHz that plays every song of the library of examples/classics, held in
   program memory, on pin 9 (OC1A) with the player's Timer1 back end, one after the other,
   updating the player from its loop. The LED on pin 13 is lit while a song plays; after each
   song its name goes out over the serial port (9600 baud). Then it stops: interrupts off and
   the CPU asleep, which also ends a simulator. The library comes in songlib.h, which `songlib
   header --progmem --used-slots` writes; the Makefile beside this file builds it all, and
   interrupt.c, the same with the player updated from a timer interrupt.

   The clock starts three seconds short of its 32-bit wrap, where an Arduino's micros() is
   after 71.6 minutes, so that the first song plays across it. Between notes the CPU idles
   until the clock's next tick. Pin 8 is high while the player updates, so that a logic
   analyser (or the simulator's harness) sees what an update costs. */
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

/* Plays one song to its end. */
static void play(songlib_player* player, const songlib* lib, const songlib_song* song) {
  char name[24];
  uint32_t now;
  /* Loading reads the text: done before the song's time starts, the first note is on time. */
  if (songlib_player_load(player, lib, song) != SONGLIB_PLAYER_OK) {
    serial_print("a song that cannot be played\n");
    return;
  }
  PORTB |= LED;
  songlib_player_play(player, clock_micros());
  set_sleep_mode(SLEEP_MODE_IDLE);
  for (;;) {
    now = clock_micros();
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
    if (songlib_song_at(&lib, slot, &song) == SONGLIB_OK) play(&player, &lib, &song);
  }
  serial_flush();
  cli();
  sleep_cpu(); /* asleep with interrupts off: the end, also for a simulator */
  return 0;
}
