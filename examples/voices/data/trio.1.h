// trio: the melody
const char trio_1[] PROGMEM =
"trio:d=8,o=5,b=125:e,g,c6,g,e,g,c6,g,f,a,c6,a,f,a,c6,a,4g,4g,2c6";
