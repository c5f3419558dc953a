// songlib_arduino_tone: see songlib_arduino_tone.h.
#if defined(ARDUINO)

#include "songlib_arduino_tone.h"

#include <Arduino.h>

namespace {

void play(void* context, uint8_t pitch, uint8_t ahead) {
  const songlib_arduino_tone* buzzer = static_cast<const songlib_arduino_tone*>(context);
  if (ahead) return;  // tone() works its setting out itself
  const uint32_t frequency_chz = songlib_notation_frequency_chz(
      static_cast<int8_t>(SONGLIB_PITCH_SEMITONE(pitch)), SONGLIB_PITCH_OCTAVE(pitch));
  if (frequency_chz == 0) {
    noTone(buzzer->pin);
  } else {
    tone(buzzer->pin, static_cast<unsigned int>((frequency_chz + 50) / 100));
  }
}

}  // namespace

extern "C" void songlib_arduino_tone_output_init(songlib_arduino_tone* buzzer, uint8_t pin,
                                                 songlib_tone_output* output) {
  buzzer->pin = pin;
  pinMode(pin, OUTPUT);
  songlib_tone_output_callback(output, play, buzzer);
}

#endif
