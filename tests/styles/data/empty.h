const char s[] PROGMEM =
;
