/* Lullaby: slow and low, in F. */
#include <avr/pgmspace.h>

const char lullaby[] PROGMEM =
"lullaby:d=4,o=5,b=70:"
"f,8a,8g,f,c,"
"d,8f,8e,2c,"
"f,a,c6,2a,"
"g,8f,8e,1f";
