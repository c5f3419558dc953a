/* The notation core as a device builds it (no SONGLIB_WIDE, no SONGLIB_NOTATION_DETAILS),
   compiled into the host's tests under names of its own (lean_notation.c), so that a test can
   hold it to the tools' build, text by text. */
#ifndef LEAN_NOTATION_H
#define LEAN_NOTATION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A note as the device's core times it. */
typedef struct {
  uint32_t start_us;
  uint32_t length_us;
  uint32_t frequency_chz;
  uint8_t duration;
  uint8_t dotted;
  int8_t semitone;
  uint8_t octave;
} lean_note;

/* Reads `text` of `size` bytes from memory (or, with `by_function`, through a byte
   function), note by note, into `notes` (up to `room` of them); returns how many there are, or
   -1 when the device refuses the text (*code is what songlib_notation_begin gave, 0 when the
   notes failed). *total_us is the time after the last note. */
int lean_notation_read(const uint8_t* text, uint16_t size, uint8_t by_function, lean_note* notes,
                       int room, int* code, uint32_t* total_us);

/* The size of a songlib_notation on the device's widths. */
unsigned lean_notation_size(void);

#ifdef __cplusplus
}
#endif

#endif /* LEAN_NOTATION_H */
