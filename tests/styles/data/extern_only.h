extern const int notes[] PROGMEM;
extern const int durations[] PROGMEM;
void play_tune(void);
