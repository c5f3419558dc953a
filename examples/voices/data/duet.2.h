// duet: the bass
const char duet_2[] PROGMEM =
"duet:d=2,o=4,b=100:c,c,f,f,g,g,c";
