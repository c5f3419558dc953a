// Evening, indented as C code indents a string.
#include <avr/pgmspace.h>

const char evening[] PROGMEM =
  "evening:d=4,o=5,b=100:"
  "c6,a,f,2c";
