// Plays every song of a library held in program memory, one after the other, on a buzzer on
// pin 9 with Arduino's tone(), and prints each song's name over Serial (9600 baud) as it
// starts; the LED is lit while a song plays. Then it stops (on an AVR, asleep). Between notes
// an AVR idles until the next interrupt, the clock's every millisecond.
//
// The library is songs.h, which `songlib header --progmem --used-slots songlib.dat > songs.h`
// writes: the filled slots alone, which the reader reads as it reads songlib.dat. The one
// here holds the songs of songpack's examples/classics. On an Uno, the Timer1 back end
// (songlib_timer1.h, pin 9 too) gives a truer pitch than tone() does.
#define SONGLIB_DATA_DEFINE
#include <songlib_arduino_tone.h>
#include <songlib_player.h>

#include "songs.h"

#if defined(__AVR__)
#include <avr/sleep.h>
#endif

const uint8_t BUZZER_PIN = 9;
// Idle only while the next note is further off than a tick of micros() and a bit.
const int32_t IDLE_BEFORE_US = 1100;

songlib library;
songlib_arduino_tone buzzer;
songlib_player player;
uint8_t next_slot = 0;

void setup() {
  Serial.begin(9600);
  pinMode(LED_BUILTIN, OUTPUT);
  songlib_tone_output output;
  songlib_arduino_tone_output_init(&buzzer, BUZZER_PIN, &output);
  songlib_player_init(&player, &output);
  if (songlib_open_progmem(&library, songlib_data, SONGLIB_DATA_SIZE) != SONGLIB_OK) {
    Serial.println(F("the library is broken"));
  }
}

// After the last song: nothing more to do.
void stop() {
  Serial.flush();
#if defined(__AVR__)
  noInterrupts();
  set_sleep_mode(SLEEP_MODE_PWR_DOWN);
  sleep_enable();
  sleep_cpu();
#endif
}

// Between notes: idle, on an AVR, when the next one is far enough off.
void idle() {
#if defined(__AVR__)
  if ((int32_t)(songlib_player_next_us(&player) - micros()) > IDLE_BEFORE_US) {
    set_sleep_mode(SLEEP_MODE_IDLE);
    sleep_mode();
  }
#endif
}

void loop() {
  songlib_player_update(&player, micros());
  if (songlib_player_playing(&player)) {
    idle();
    return;
  }
  digitalWrite(LED_BUILTIN, LOW);
  if (next_slot >= songlib_count(&library)) {
    stop();
    return;
  }
  songlib_song song;
  if (songlib_song_at(&library, next_slot++, &song) != SONGLIB_OK ||
      songlib_player_load(&player, &library, &song) != SONGLIB_PLAYER_OK) {
    Serial.println(F("a song that cannot be played"));
    return;
  }
  char name[32];
  songlib_player_name(&player, name, sizeof name);
  Serial.println(name);
  // Loaded first, the song starts now: its first note is on time.
  digitalWrite(LED_BUILTIN, HIGH);
  songlib_player_play(&player, micros());
}
