// Indented, as C code often is: the blanks are packed too.
const char c[] PROGMEM =
  "c:d=4,o=5,b=90:"
  "c,e;";
