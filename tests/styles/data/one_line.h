const char s[] PROGMEM = "star:d=4,o=5,b=100:c,e,g";
