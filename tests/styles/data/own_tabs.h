#include <avr/pgmspace.h>
// Tabs and blanks after the semicolon.
static const char d[] PROGMEM =
"d:d=4,o=5,b=120:c,e" 	 ;  	
