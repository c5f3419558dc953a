#include <avr/pgmspace.h>
const char melody[] PROGMEM =
"m:d=4,o=5,b=100:c,e,g";

void setup() {
  Serial.begin(9600);
}

void loop() {
  play(melody);
}
