// Bells, in a header with an include guard.
#ifndef BELLS_H
#define BELLS_H
#include <avr/pgmspace.h>

const char bells[] PROGMEM =
"bells:d=4,o=5,b=125:"
"e6,c6,d6,g,p,g,d6,e6,2c6";

#endif
