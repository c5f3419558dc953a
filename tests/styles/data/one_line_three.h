#include <avr/pgmspace.h>
const char a[] PROGMEM = "a:d=4,o=5,b=100:c";
const char b[] PROGMEM = "b:d=4,o=5,b=100:e";
const char c[] PROGMEM = "c:d=4,o=5,b=100:g";
