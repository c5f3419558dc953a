// duet: the melody
const char duet_1[] PROGMEM =
"duet:d=4,o=5,b=100:c,e,g,e,f,a,c6,a,g,f,e,d,2c";
