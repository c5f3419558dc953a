// trio: the bass
const char trio_3[] PROGMEM =
"trio:d=2,o=4,b=125:c,c,f,f,g,c";
