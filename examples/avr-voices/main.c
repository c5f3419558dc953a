/* An ATmega328P at 16 MHz that plays the songs of several voices of a library held in program
   memory, each group of voices once (songlib_voices.h), in the order of the song list: voice 1
   on pin 9 (OC1A) and voice 2 on pin 10 (OC1B), Timer1's two voices, and voice 3 on pin 11
   (OC2A), Timer2; a song of one voice plays on pin 9. The LED on pin 13 is lit while a song
   plays; after each its name (a group's, such as "duet") goes out over the serial port (9600
   baud). Then it stops: interrupts off and the CPU asleep, which also ends a simulator. The
   library comes in songlib.h, which `songlib header --progmem --used-slots` writes; the
   Makefile beside this file builds it all.

   The loop updates the player of several voices (songlib_ensemble.h) and sleeps between
   updates; Timer0's compare match, on the counter that the clock's overflow interrupt counts
   laps of (../avr/microsecond_clock.h), wakes it a little before the player is next due,
   after as many laps as it takes, and the loop waits there for the microsecond. Timer1's
   compare interrupts, which move each voice's next edge on, wake it too, and find it asleep
   again a few cycles later; they never wait for an update, which the loop makes with
   interrupts on. The clock starts three seconds short of its
   32-bit wrap, where an Arduino's micros() is after 71.6 minutes, so that the first song
   plays across it. Pin 8 is high while the player updates, so that a logic analyser (or the
   simulator's harness) sees what an update costs. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>

#define SONGLIB_DATA_DEFINE
#include "microsecond_clock.h"
#include "serial_port.h"
#include "songlib.h"
#include "songlib_ensemble.h"
#include "songlib_reader.h"
#include "songlib_timer1_voices.h"
#include "songlib_timer2.h"
#include "songlib_voices.h"

#define LED _BV(PORTB5)
#define UPDATE_PIN _BV(PORTB0)
#define CLOCK_START_US (UINT32_MAX - 3000000UL)
#define VOICES 3
/* Timer0 counts half microseconds, 256 of them a lap. Its compare match wakes the loop
   EARLY_US before the player is due, and the loop waits there for that microsecond, so that
   waking adds nothing to the notes; what is due comes 16 us after an update at the soonest,
   and a song starts START_US after it is played. */
#define COUNTS_PER_US 2
#define EARLY_US 24
#define SOONEST_COUNTS 32
#define LEAST_COUNTS 4 /* a match this soon after the write at the least */
#define START_US 200

/* Timer1's compare interrupts, for its two voices. */
SONGLIB_TIMER1_VOICES_INTERRUPTS

static songlib_ensemble_voice voices[VOICES];
static songlib_ensemble ensemble;
/* Laps of Timer0 to let pass before the match that wakes the loop, and whether it came. */
static volatile uint8_t laps;
static volatile uint8_t woken;

ISR(TIMER0_COMPA_vect) {
  if (laps != 0) {
    --laps;
    return;
  }
  TIMSK0 &= (uint8_t)~_BV(OCIE0A);
  woken = 1;
}

/* Sets the compare match for EARLY_US before the player is next due, `now` being the clock,
   at most 255 laps on (32 ms: then the loop looks again). Called with interrupts off. */
static void schedule(uint32_t now) {
  int32_t wait = (int32_t)(songlib_ensemble_next_us(&ensemble) - now) - EARLY_US;
  uint32_t counts = SOONEST_COUNTS;
  if (wait > (int32_t)(SOONEST_COUNTS / COUNTS_PER_US)) counts = (uint32_t)wait * COUNTS_PER_US;
  if (counts >> 8 > 255) counts = 255UL << 8;
  if ((counts & 255) < LEAST_COUNTS) counts |= LEAST_COUNTS;
  laps = (uint8_t)(counts >> 8);
  woken = 0;
  OCR0A = (uint8_t)(TCNT0 + (uint8_t)counts);
  /* On the chip a match of before, whose flag stays, calls the interrupt at once: the loop,
     woken a lap early, sets the match again. (Clearing the flag with a write to TIFR0 would
     do, but makes simavr 1.6 lose ticks of the clock.) */
  TIMSK0 |= _BV(OCIE0A);
}

/* Sleeps until the compare match has woken the loop; the other interrupts wake it too. */
static void wait_for_match(void) {
  for (;;) {
    cli();
    if (woken) break;
    sleep_enable();
    sei(); /* the sleep comes before any interrupt: none can slip in between */
    sleep_cpu();
    sleep_disable();
  }
  sei();
}

/* Plays the voices loaded to their end: the loop updates the player whenever it is due, and
   lights the LED at the song's start. */
static void play(const char* name) {
  uint8_t starting = 1;
  uint32_t now;
  cli();
  songlib_ensemble_play(&ensemble, clock_micros() + START_US);
  schedule(clock_micros());
  sei();
  set_sleep_mode(SLEEP_MODE_IDLE);
  while (songlib_ensemble_playing(&ensemble)) {
    uint32_t due;
    wait_for_match();
    due = songlib_ensemble_next_us(&ensemble);
    now = clock_micros();
    if ((int32_t)(due - now) <= EARLY_US) {
      while ((int32_t)(due - now) > 0) now = clock_micros();
      if (starting) {
        PORTB |= LED;
        starting = 0;
      }
      PORTB |= UPDATE_PIN;
      songlib_ensemble_update(&ensemble, now);
      PORTB &= (uint8_t)~UPDATE_PIN;
      now = clock_micros();
    }
    cli();
    schedule(now);
    sei();
  }
  TIMSK0 &= (uint8_t)~_BV(OCIE0A);
  PORTB &= (uint8_t)~LED;
  serial_print(name);
  serial_put('\n');
}

/* Loads the song in `slot`, and its name into `name`: the whole group when it is a group's
   first voice, the song alone when it is of no group (after a song has played, no voice is
   left loaded); 0 for the other voices of a group, played with their first. */
static uint8_t load(const songlib* lib, const songlib_song* song, char* name) {
  uint8_t length = 0, i, status;
  uint8_t voice = songlib_voice_of(song->name, &length);
  if (voice > 1) return 0;
  if (voice == 0) length = sizeof song->name - 1;
  for (i = 0; i < length && song->name[i] != '\0'; ++i) name[i] = song->name[i];
  name[i] = '\0';
  status = voice == 0 ? songlib_ensemble_load(&ensemble, 0, lib, song)
                      : songlib_ensemble_load_group(&ensemble, lib, name);
  if (status != SONGLIB_ENSEMBLE_OK) serial_print("a song that cannot be played\n");
  return status == SONGLIB_ENSEMBLE_OK;
}

int main(void) {
  songlib lib;
  songlib_song song;
  songlib_timer1_voices timer1;
  songlib_tone_output third;
  songlib_voice_output output;
  char name[SONGLIB_READER_NAME_SIZE];
  uint8_t slot;
  serial_start();
  DDRB |= LED | UPDATE_PIN;
  songlib_timer2_output_init(&third);
  songlib_timer1_voices_output_init(&timer1, &third, &output);
  songlib_ensemble_init(&ensemble, voices, VOICES, &output);
  clock_start(CLOCK_START_US);
  if (songlib_open_progmem(&lib, songlib_data, SONGLIB_DATA_SIZE) != SONGLIB_OK) {
    serial_print("the library is broken\n");
  }
  for (slot = 0; slot < songlib_count(&lib); ++slot) {
    if (songlib_song_at(&lib, slot, &song) == SONGLIB_OK && load(&lib, &song, name)) play(name);
  }
  serial_flush();
  cli();
  sleep_cpu(); /* asleep with interrupts off: the end, also for a simulator */
  return 0;
}
