/* songlib_notation_text: see songlib_notation_text.h. */
#include "songlib_notation_text.h"

#include <stddef.h>

/* On an AVR the texts stay in program memory. */
#if defined(__AVR__)
#include <avr/pgmspace.h>
#define SONGLIB_TEXT(name, text) static const char name[] PROGMEM = text
#define SONGLIB_TEXT_BYTE(address) ((char)pgm_read_byte(address))
#else
#define SONGLIB_TEXT(name, text) static const char name[] = text
#define SONGLIB_TEXT_BYTE(address) (*(address))
#endif

#if defined(SONGLIB_NOTATION_DETAILS)
/* '%' stands for the error's letter. */
SONGLIB_TEXT(EXPECTED, "expected ");
SONGLIB_TEXT(NAME, "a name");
SONGLIB_TEXT(NAME_END, "':' after the name");
SONGLIB_TEXT(SETTING, "a setting: d=, o= or b=");
SONGLIB_TEXT(SETTING_AGAIN, "each setting once, but %= comes again");
SONGLIB_TEXT(EQUALS, "'=' after %");
SONGLIB_TEXT(DEFAULT_DURATION, "a duration of 1, 2, 4, 8, 16 or 32 after d=");
SONGLIB_TEXT(DEFAULT_OCTAVE, "an octave from 4 to 8 after o=");
SONGLIB_TEXT(TEMPO, "a tempo from 25 to 900 beats per minute after b=");
SONGLIB_TEXT(SETTING_END, "',' or ':' after a setting");
SONGLIB_TEXT(NOTE_DURATION, "a note, or a duration of 1, 2, 4, 8, 16 or 32 before it");
SONGLIB_TEXT(NOTE, "a note: a to g, h, or p for a pause");
SONGLIB_TEXT(SHARP, "no '#' after %");
SONGLIB_TEXT(OCTAVE, "an octave from 4 to 8");
SONGLIB_TEXT(NOTE_END, "',' between notes");
SONGLIB_TEXT(READ, "the text's next byte (a read error)");
SONGLIB_TEXT(UNKNOWN, "the notation");
SONGLIB_TEXT(FOUND, ", found ");
SONGLIB_TEXT(THE_END, "the end of the text");
SONGLIB_TEXT(A_BLANK, "a blank");
SONGLIB_TEXT(BYTE, "byte ");

static const char* expected_text(songlib_notation_code code) {
  switch (code) {
    case SONGLIB_NOTATION_ERROR_NAME:
      return NAME;
    case SONGLIB_NOTATION_ERROR_NAME_END:
      return NAME_END;
    case SONGLIB_NOTATION_ERROR_SETTING:
      return SETTING;
    case SONGLIB_NOTATION_ERROR_SETTING_AGAIN:
      return SETTING_AGAIN;
    case SONGLIB_NOTATION_ERROR_EQUALS:
      return EQUALS;
    case SONGLIB_NOTATION_ERROR_DEFAULT_DURATION:
      return DEFAULT_DURATION;
    case SONGLIB_NOTATION_ERROR_DEFAULT_OCTAVE:
      return DEFAULT_OCTAVE;
    case SONGLIB_NOTATION_ERROR_TEMPO:
      return TEMPO;
    case SONGLIB_NOTATION_ERROR_SETTING_END:
      return SETTING_END;
    case SONGLIB_NOTATION_ERROR_NOTE_DURATION:
      return NOTE_DURATION;
    case SONGLIB_NOTATION_ERROR_NOTE:
      return NOTE;
    case SONGLIB_NOTATION_ERROR_SHARP:
      return SHARP;
    case SONGLIB_NOTATION_ERROR_OCTAVE:
      return OCTAVE;
    case SONGLIB_NOTATION_ERROR_NOTE_END:
      return NOTE_END;
    case SONGLIB_NOTATION_ERROR_READ:
      return READ;
    default:
      return UNKNOWN;
  }
}

#endif

/* A text being written into a buffer that may be too small: it counts what did not fit. */
typedef struct {
  char* buffer;
  uint16_t size;
  uint16_t length;
} Writer;

static void put_char(Writer* out, char c) {
  if (out->length + 1u < out->size) out->buffer[out->length] = c;
  ++out->length;
}

#if defined(SONGLIB_NOTATION_DETAILS)
/* Puts a stored text; '%' in it stands for `letter`. */
static void put_text(Writer* out, const char* text, char letter) {
  char c;
  while ((c = SONGLIB_TEXT_BYTE(text++)) != '\0') put_char(out, c == '%' ? letter : c);
}

#endif

/* Puts `value` in decimal with `decimals` digits after a point (none when 0). */
static void put_decimal(Writer* out, uint64_t value, uint8_t decimals) {
  char digits[24];
  uint8_t count = 0;
  do {
    digits[count++] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0 || count <= decimals);
  while (count > 0) {
    if (count == decimals) put_char(out, '.');
    put_char(out, digits[--count]);
  }
}

static uint16_t finish(Writer* out) {
  out->buffer[out->length < out->size ? out->length : out->size - 1] = '\0';
  return out->length;
}

#if defined(SONGLIB_NOTATION_DETAILS)
uint16_t songlib_notation_message(const songlib_notation_error* error, char* buffer,
                                  uint16_t size) {
  Writer out = {buffer, size, 0};
  int16_t found = error->found;
  put_text(&out, EXPECTED, 0);
  put_text(&out, expected_text(error->code), error->letter);
  put_text(&out, FOUND, 0);
  if (found < 0) {
    put_text(&out, THE_END, 0);
  } else if (found > ' ' && found < 0x7F) {
    put_char(&out, '\'');
    put_char(&out, (char)found);
    put_char(&out, '\'');
  } else if (found == ' ') {
    put_text(&out, A_BLANK, 0);
  } else {
    put_text(&out, BYTE, 0);
    put_decimal(&out, (uint64_t)found, 0);
  }
  return finish(&out);
}
#endif

uint8_t songlib_note_line(const songlib_note* note, char line[SONGLIB_NOTE_LINE_SIZE]) {
  Writer out = {line, SONGLIB_NOTE_LINE_SIZE, 0};
  put_decimal(&out, note->start_us, 3);
  put_char(&out, ' ');
  put_decimal(&out, note->length_us, 3);
  put_char(&out, ' ');
  put_decimal(&out, note->frequency_chz, 2);
  return (uint8_t)finish(&out);
}
