// Chime: the whole string on the declaration's line, as sketches often write it.
#include <avr/pgmspace.h>

const char chime[] PROGMEM = "chime:d=8,o=6,b=180:c,e,g,4c7";
