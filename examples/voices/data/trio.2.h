// trio: the middle voice
const char trio_2[] PROGMEM =
"trio:d=4,o=5,b=125:c,c,c,c,f,f,f,f,d,d,2e";
