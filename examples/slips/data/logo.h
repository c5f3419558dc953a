// A logo for the display: a bitmap, no song.
#include <avr/pgmspace.h>

const unsigned char logo[] PROGMEM = {
  0x3c, 0x42, 0xa5, 0x81, 0xa5, 0x99, 0x42, 0x3c
};
