// Rondo in C: the theme comes round three times.
#include <avr/pgmspace.h>

const char rondo[] PROGMEM =
"rondo:d=8,o=5,b=125:"
"c,e,g,c6,4g,4e,"
"d,f,a,4d6,4p,"
"c,e,g,c6,4g,4e,"
"b4,d,g,2c";
