/* The program of main.c with the player updated from a timer interrupt, not from the loop:
   every song of the library on pin 9 with the Timer1 back end, the LED on pin 13 lit while one
   plays, its name over the serial port after it, and pin 8 high while the player updates.

   The interrupt is Timer0's compare match, on the counter that the clock's overflow interrupt
   counts laps of (microsecond_clock.h): set for when the player is next due within the lap
   that starts, or a lap on to look again (a little less when what is due is just past a lap,
   so that the look before it still aims), it comes on time without a second timer. While it
   runs, the clock's overflow waits: an update costs far less than the 128 us between two, so
   the clock loses no tick and the songs do not drift. The compare match comes first of the
   two when both are pending, so the steps of reading a note, each due at once, are spaced
   16 us apart: the overflow is served between them. The loop loads each song, with the
   compare interrupt off, and sleeps. */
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
/* Timer0 counts half microseconds. What is due comes 2 us on at the soonest, so that the
   counter cannot pass the match before the write is done; a step due at once (the reading of
   a note: the player's next time is then long past) 16 us on, so that the clock's interrupt is
   served between steps. */
#define COUNTS_PER_US 2
#define FIRST_COUNTS 4
#define SOONEST_COUNTS 32
#define LAP_COUNTS 256
/* An update's interrupt takes less than this: a look a lap on would come after what is due
   that much past a lap; the look comes this much before it instead, and then aims. */
#define LOOK_AHEAD_US 48

static songlib_player player;

/* Sets the compare match for when the player is next due, `now` being the clock. Called with
   interrupts off. */
static void schedule(uint32_t now) {
  int32_t wait = (int32_t)(songlib_player_next_us(&player) - now);
  uint16_t counts = LAP_COUNTS - 1; /* not in this lap: a lap on, to look again */
  if (wait < 0) {
    counts = SOONEST_COUNTS;
  } else if (wait < (int32_t)(FIRST_COUNTS / COUNTS_PER_US)) {
    counts = FIRST_COUNTS;
  } else if (wait < (int32_t)((LAP_COUNTS - 1) / COUNTS_PER_US)) {
    counts = (uint16_t)(wait * COUNTS_PER_US);
  } else if (wait < (int32_t)((LAP_COUNTS - 1) / COUNTS_PER_US) + LOOK_AHEAD_US) {
    counts = (uint16_t)((wait - LOOK_AHEAD_US) * COUNTS_PER_US);
  }
  OCR0A = (uint8_t)(TCNT0 + counts);
}

ISR(TIMER0_COMPA_vect) {
  uint32_t now = clock_micros();
  PORTB |= UPDATE_PIN;
  songlib_player_update(&player, now);
  PORTB &= (uint8_t)~UPDATE_PIN;
  schedule(clock_micros());
}

/* Plays one song to its end: the interrupt plays it, the loop sleeps until it has stopped. */
static void play(const songlib* lib, const songlib_song* song) {
  char name[24];
  /* Loading reads the text: done before the song's time starts, the first note is on time. */
  if (songlib_player_load(&player, lib, song) != SONGLIB_PLAYER_OK) {
    serial_print("a song that cannot be played\n");
    return;
  }
  PORTB |= LED;
  cli();
  songlib_player_play(&player, clock_micros());
  OCR0A = (uint8_t)(TCNT0 + FIRST_COUNTS);
  /* A match left pending from before brings the first update sooner, which does no harm; the
     flag is left alone (cleared with a write to TIFR0, the simulator lost the clock a tick). */
  TIMSK0 |= _BV(OCIE0A);
  sei();
  set_sleep_mode(SLEEP_MODE_IDLE);
  while (songlib_player_playing(&player)) sleep_mode();
  TIMSK0 &= (uint8_t)~_BV(OCIE0A);
  PORTB &= (uint8_t)~LED;
  songlib_player_name(&player, name, sizeof name);
  serial_print(name);
  serial_put('\n');
}

int main(void) {
  songlib lib;
  songlib_song song;
  songlib_tone_output output;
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
    if (songlib_song_at(&lib, slot, &song) == SONGLIB_OK) play(&lib, &song);
  }
  serial_flush();
  cli();
  sleep_cpu(); /* asleep with interrupts off: the end, also for a simulator */
  return 0;
}
