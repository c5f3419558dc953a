/*
 * songlib_notation_text: the notation's results as text, made without stdio: an error's
 * message as `songlib check --rtttl` words it (where the core keeps the error's details), and a
 * note as a line of the note listing that `songlib render --notes` prints:
 *
 *   START LENGTH FREQUENCY      0.000 250.000 523.25
 *
 * START and LENGTH in milliseconds with three decimals, FREQUENCY in hertz with two, 0.00 for
 * a pause, one blank between them: the core's microseconds and centihertz, digit for digit.
 */
#ifndef SONGLIB_NOTATION_TEXT_H
#define SONGLIB_NOTATION_TEXT_H

#include <stdint.h>

#include "songlib_notation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Room for any message, and for any line with its zero byte. */
#define SONGLIB_NOTATION_MESSAGE_SIZE 96
#define SONGLIB_NOTE_LINE_SIZE 48

#if defined(SONGLIB_NOTATION_DETAILS)
/* Writes the message of `error` into `buffer` of `size` bytes (size > 0), cut to fit and ended
   by a zero byte, as "expected a duration of 1, 2, 4, 8, 16 or 32 after d=, found '3'"; the
   found part names the byte at the error's position: 'c' for a printable one, "a blank", "byte
   9", or "the end of the text". Returns the whole message's length. With
   SONGLIB_NOTATION_DETAILS (the tools' build) only. */
uint16_t songlib_notation_message(const songlib_notation_error* error, char* buffer, uint16_t size);
#endif

/* Writes `note` as a line of the listing, without a line break, into `line` and a zero byte
   after it; returns the line's length. */
uint8_t songlib_note_line(const songlib_note* note, char line[SONGLIB_NOTE_LINE_SIZE]);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_NOTATION_TEXT_H */
