// Plays one song, held in program memory as a string of the ring tone notation, on a buzzer on
// pin 9 with Arduino's tone(), without blocking: loop() hands the player the time and goes on
// with whatever else it does. The library is not needed for one song: the player reads the
// text itself.
#include <songlib_arduino_tone.h>
#include <songlib_player.h>

const uint8_t BUZZER_PIN = 9;
const char MELODY[] PROGMEM = "morning:d=8,o=5,b=140:g,a,b,4d6,p,b,4g,a,b,c6,4e6,p,d6,2b";

songlib_arduino_tone buzzer;
songlib_player player;

void setup() {
  songlib_tone_output output;
  songlib_arduino_tone_output_init(&buzzer, BUZZER_PIN, &output);
  songlib_player_init(&player, &output);
  // Reads the text once to check it, then plays it from now on.
  if (songlib_player_load_progmem(&player, MELODY) == SONGLIB_PLAYER_OK) {
    songlib_player_play(&player, micros());
  }
}

void loop() { songlib_player_update(&player, micros()); }
