// Morning: a short rising tune in G, written for the songpack examples.
// Notation: name, then d= default duration, o= default octave, b= tempo, then the notes.
#include <avr/pgmspace.h>

const char morning[] PROGMEM =
"morning:d=8,o=5,b=140:"
"g,a,b,4d6,p,b,4g,"
"a,b,c6,4e6,p,d6,2b";
