// Waltz: three-four time in E minor.
#include <avr/pgmspace.h>

const char waltz[] PROGMEM =
"waltz:d=4,o=5,b=160:"
"e,g,b,2e6,b,"
"c6,a,f#,2b,p,"
"a,c6,e6,d6,b,g,2e.";
