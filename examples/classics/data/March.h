// March: four bars in D, dotted rhythms.
#include <avr/pgmspace.h>

const char march[] PROGMEM =
"march:d=8,o=5,b=125:"
"d.,16d,d.,16d,4a,4p,"
"f#.,16f#,f#.,16f#,4d6,4p,"
"c#6,b,a,g,f#,e,2d";
