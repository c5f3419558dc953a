// buzzer.h: the tunes a build takes, as the compiler chooses them.
#ifndef BUZZER_H
#define BUZZER_H
#include <avr/pgmspace.h>
#include "config.h"

#if BUZZER_ENABLED
const char alarm[] PROGMEM = "alarm:d=16,o=6,b=200:c,p,c,p,c";
#if LONG_TUNES
const char anthem[] PROGMEM = "anthem:d=4,o=5,b=100:"
                              "c,c,d,e,c,e,d,g";
#endif
#endif

#endif
