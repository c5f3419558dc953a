// songs.h
const char intro[] PROGMEM = "intro:d=4,o=5,b=100:c,e,g";
const char outro[] PROGMEM =
  "outro:d=8,o=6,b=125:"
  "g,e,c";
const char* const all[] PROGMEM = {intro, outro};
