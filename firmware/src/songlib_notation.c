/* songlib_notation: see songlib_notation.h. */
#include "songlib_notation.h"

#include <stddef.h>

#if defined(__AVR__)
#include <avr/pgmspace.h>
#define SONGLIB_TABLE PROGMEM
#define SONGLIB_TABLE_WORD(address) pgm_read_dword(address)
#define SONGLIB_TABLE_BYTE(address) ((int8_t)pgm_read_byte(address))
#define SONGLIB_PROGMEM_BYTE(address) pgm_read_byte(address)
#else
#define SONGLIB_TABLE
#define SONGLIB_TABLE_WORD(address) (*(address))
#define SONGLIB_TABLE_BYTE(address) (*(address))
#define SONGLIB_PROGMEM_BYTE(address) (*(address))
#endif

#if defined(__GNUC__)
#define SONGLIB_NOINLINE __attribute__((noinline))
#define SONGLIB_INLINE __inline__ __attribute__((always_inline))
#else
#define SONGLIB_NOINLINE
#define SONGLIB_INLINE
#endif

#define LOWEST_OCTAVE 4
#define HIGHEST_OCTAVE 8
#define SLOWEST_TEMPO 25
#define FASTEST_TEMPO 900
#define MAX_DIGITS 4
#define TOO_MANY_DIGITS 10000
/* A 64th of a whole note at one beat per minute: 4 beats of 60 s, over 64, in microseconds. */
#define SIXTY_FOURTH_US_AT_ONE_BPM 3750000UL

enum { STATE_HEADER, STATE_NOTES, STATE_END, STATE_FAILED };

/* The bits of `reading`: the text has ended at the position; it is read through byte_at, else
   from memory at context; from AVR program memory. One byte, so that a step tests them all at
   once. */
#define ENDED 1
#define BY_FUNCTION 2
#define IN_PROGMEM 4

/* The octave table (songlib_notation.h) without its last 7 bits: every octave's frequency is
   rounded from there, and none needs them (see songlib_notation_frequency_chz). */
#define SHIFTED(value) (value) >> 7,
static const uint32_t OCTAVE_8[12] SONGLIB_TABLE = {SONGLIB_NOTATION_OCTAVE_8(SHIFTED)};

/* The semitones of the letters a to h; h is the b of German names. */
static const int8_t LETTER_SEMITONES[8] SONGLIB_TABLE = {9, 11, 0, 2, 4, 5, 7, 11};

static SONGLIB_INLINE uint8_t is_blank(uint8_t byte) { return byte == ' ' || byte == '\t'; }

/* The digit's value, or 10 and more for any other byte. */
static uint8_t digit_of(uint8_t byte) { return (uint8_t)(byte - '0'); }

/* A letter in lower case; compared with letters only, so other bytes may come out as they
   like. */
static uint8_t lower(uint8_t byte) { return byte | 0x20; }

static uint8_t valid_duration(uint16_t value) {
  return value != 0 && value <= 32 && (value & (value - 1)) == 0;
}

/* The byte at `position`, 0 to 255, or anything else past the end. A text in memory or in
   program memory ends at its size, and one without a size at its zero byte; a position that
   would not fit ends any text. */
static SONGLIB_INLINE int16_t byte_at(const songlib_notation* notation, songlib_position position) {
  if (!(notation->reading & BY_FUNCTION)) {
    const uint8_t* at = (const uint8_t*)notation->context + position;
    uint8_t byte;
    if (position >= notation->size) return -1;
    byte = (notation->reading & IN_PROGMEM) ? SONGLIB_PROGMEM_BYTE(at) : *at;
    return byte != 0 || notation->size != SONGLIB_NOTATION_NONE ? byte : -1;
  }
  return position == SONGLIB_NOTATION_NONE ? -1 : notation->byte_at(notation->context, position);
}

int16_t songlib_notation_byte(const songlib_notation* notation, songlib_position position) {
  int16_t byte = byte_at(notation, position);
  return (uint16_t)byte > 255 ? -1 : byte;
}

/* Reads the byte at the position. Past the end the byte is 0, which fits nowhere but in a
   name, and ENDED tells it from a zero byte. */
SONGLIB_NOINLINE static void pull(songlib_notation* notation) {
  int16_t byte = byte_at(notation, notation->position);
  notation->reading &= (uint8_t)~ENDED;
  notation->byte = (uint8_t)byte;
  if ((uint16_t)byte > 255) {
    notation->reading |= ENDED;
    notation->byte = 0;
  }
}

static SONGLIB_INLINE uint8_t ended(const songlib_notation* notation) {
  return notation->reading & ENDED;
}

/* Steps to the next byte; the source is not asked again once it has ended. A text in memory
   is read right here, the rest through pull. */
SONGLIB_NOINLINE static void advance(songlib_notation* notation) {
  const uint8_t reading = notation->reading;
  songlib_position position;
  if (reading & ENDED) return;
  position = ++notation->position;
  if (!(reading & BY_FUNCTION) && position < notation->size) {
    const uint8_t* at = (const uint8_t*)notation->context + position;
    uint8_t byte = (reading & IN_PROGMEM) ? SONGLIB_PROGMEM_BYTE(at) : *at;
    if (byte != 0 || notation->size != SONGLIB_NOTATION_NONE) {
      notation->byte = byte;
      return;
    }
  }
  pull(notation);
}

SONGLIB_NOINLINE static void skip_blanks_here(songlib_notation* notation) {
  if (notation->first_blank == SONGLIB_NOTATION_NONE) notation->first_blank = notation->position;
  do {
    advance(notation);
  } while (is_blank(notation->byte));
}

/* Most texts have no blank: in a note the test comes before the call. */
static SONGLIB_INLINE void skip_blanks(songlib_notation* notation) {
  if (is_blank(notation->byte)) skip_blanks_here(notation);
}

/* Elsewhere a call is shorter. */
SONGLIB_NOINLINE static void skip_any_blanks(songlib_notation* notation) { skip_blanks(notation); }

/* The byte at the position as an error reports it: -1 for the end. */
static int16_t found_here(const songlib_notation* notation) {
  return ended(notation) ? -1 : notation->byte;
}

/* Fails at `position`, where `found` is; the letter, for the codes that name one, is set
   before. Returns 0, what a step that fails returns. */
SONGLIB_NOINLINE static uint8_t fail_at(songlib_notation* notation, uint8_t code,
                                        songlib_position position, int16_t found) {
  notation->error.code = code;
  notation->error.position = position;
  notation->error.found = found;
  notation->state = STATE_FAILED;
  return 0;
}

/* Fails at the byte being read. */
SONGLIB_NOINLINE static uint8_t fail(songlib_notation* notation, uint8_t code) {
  return fail_at(notation, code, notation->position, found_here(notation));
}

/* The decimal number that comes, if a digit does (the position says whether one did), or
   TOO_MANY_DIGITS past four digits. */
SONGLIB_NOINLINE static uint16_t read_number(songlib_notation* notation) {
  uint16_t value = 0;
  uint8_t digits = MAX_DIGITS;
  uint8_t digit;
  while ((digit = digit_of(notation->byte)) < 10) {
    if (digits != 0) {
      value = (uint16_t)(value * 10 + digit);
      --digits;
    } else {
      value = TOO_MANY_DIGITS; /* and stays so, however many digits follow */
    }
    advance(notation);
  }
  return value;
}

/* The name runs to the first ':'; blanks before and after it are not part of it. Then the
   settings: d=, o= and b=, each once, or none ("x::c"); after a ',' a setting must come. */
static uint8_t read_header(songlib_notation* notation) {
  songlib_position start, end;
  uint8_t seen = 0;
  skip_any_blanks(notation);
  start = end = notation->position;
  while (!ended(notation) && notation->byte != ':') {
    if (!is_blank(notation->byte)) end = (songlib_position)(notation->position + 1);
    advance(notation);
  }
  if (end < notation->position && notation->first_blank == SONGLIB_NOTATION_NONE) {
    notation->first_blank = end;
  }
  /* An empty name has nothing but the ':' or the end at its start. */
  if (end == start) return fail(notation, SONGLIB_NOTATION_ERROR_NAME);
  notation->header.name_start = start;
  notation->header.name_end = end;
  if (ended(notation)) return fail(notation, SONGLIB_NOTATION_ERROR_NAME_END);
  advance(notation);
  skip_any_blanks(notation);
  if (notation->byte != ':') {
    for (;;) {
      char key;
      uint8_t bit, valid;
      songlib_position value_at;
      int16_t value_byte;
      uint16_t value;
      skip_any_blanks(notation);
      key = (char)lower(notation->byte);
      bit = key == 'd' ? 1 : key == 'o' ? 2 : key == 'b' ? 4 : 0;
      if (bit == 0) return fail(notation, SONGLIB_NOTATION_ERROR_SETTING);
      notation->error.letter = key;
      if (seen & bit) return fail(notation, SONGLIB_NOTATION_ERROR_SETTING_AGAIN);
      seen |= bit;
      advance(notation);
      skip_any_blanks(notation);
      if (notation->byte != '=') return fail(notation, SONGLIB_NOTATION_ERROR_EQUALS);
      notation->error.letter = 0;
      advance(notation);
      skip_any_blanks(notation);
      /* A value that does not fit is reported at its first byte. */
      value_at = notation->position;
      value_byte = found_here(notation);
      value = read_number(notation);
      if (bit == 1) {
        valid = valid_duration(value);
      } else if (bit == 2) {
        valid = (uint16_t)(value - LOWEST_OCTAVE) <= HIGHEST_OCTAVE - LOWEST_OCTAVE;
      } else {
        valid = (uint16_t)(value - SLOWEST_TEMPO) <= FASTEST_TEMPO - SLOWEST_TEMPO;
      }
      if (!valid || notation->position == value_at) {
        /* The codes of d=, o= and b= follow each other. */
        return fail_at(notation, (uint8_t)(SONGLIB_NOTATION_ERROR_DEFAULT_DURATION + (bit >> 1)),
                       value_at, value_byte);
      }
      /* Only a valid value is kept: the header of a text that failed stays what it was. */
      if (bit == 1) notation->header.duration = (uint8_t)value;
      if (bit == 2) notation->header.octave = (uint8_t)value;
      if (bit == 4) notation->header.tempo = value;
      skip_any_blanks(notation);
      if (notation->byte == ':') break;
      if (notation->byte != ',') return fail(notation, SONGLIB_NOTATION_ERROR_SETTING_END);
      advance(notation);
    }
  }
  advance(notation);
  return 1;
}

/* Reads the name and settings of a text whose bytes are set. */
static songlib_notation_code start_reading(songlib_notation* notation) {
  uint16_t tempo;
  notation->header.name_start = notation->header.name_end = 0;
  notation->header.duration = SONGLIB_NOTATION_DEFAULT_DURATION;
  notation->header.octave = SONGLIB_NOTATION_DEFAULT_OCTAVE;
  notation->header.tempo = SONGLIB_NOTATION_DEFAULT_TEMPO;
  notation->error.code = SONGLIB_NOTATION_OK;
  notation->error.position = 0;
  notation->error.found = -1;
  notation->error.letter = 0;
  notation->first_blank = SONGLIB_NOTATION_NONE;
  notation->elapsed_us = 0;
  notation->remainder = 0;
  notation->notes_start = 0;
  notation->position = 0;
  notation->state = STATE_HEADER;
  pull(notation);
  if (!read_header(notation)) return (songlib_notation_code)notation->error.code;
  /* The one division by the tempo. */
  tempo = notation->header.tempo;
  notation->sixty_fourth_us = SIXTY_FOURTH_US_AT_ONE_BPM / tempo;
  notation->sixty_fourth_rest = (uint16_t)(SIXTY_FOURTH_US_AT_ONE_BPM % tempo);
  notation->notes_start = notation->position;
  notation->state = STATE_NOTES;
  return SONGLIB_NOTATION_OK;
}

songlib_notation_code songlib_notation_begin(songlib_notation* notation, songlib_byte_at_fn byte_at,
                                             void* context) {
  notation->reading = BY_FUNCTION;
  notation->byte_at = byte_at;
  notation->context = context;
  return start_reading(notation);
}

songlib_notation_code songlib_notation_begin_bytes(songlib_notation* notation, const void* bytes,
                                                   songlib_position size, uint8_t in_progmem) {
  notation->reading = in_progmem ? IN_PROGMEM : 0;
  notation->context = (void*)bytes;
  notation->size = size;
  return start_reading(notation);
}

void songlib_notation_restart(songlib_notation* notation, songlib_time_us start_us) {
  if (notation->notes_start == 0) return; /* a text is at least "x:" before its notes */
  notation->elapsed_us = start_us;
  notation->remainder = 0;
  notation->position = notation->notes_start;
  notation->state = STATE_NOTES;
  pull(notation);
}

static SONGLIB_INLINE uint32_t frequency(int8_t semitone, uint8_t octave) {
  if ((uint8_t)semitone > 11 || octave > HIGHEST_OCTAVE) return 0;
  /* round(x / 2^k) is (floor(x / 2^(k-1)) + 1) / 2: from 1/256 cHz in octave 8 to cHz in
     `octave`, k = 16 - octave, and the table has shifted by 7 already. */
  return ((SONGLIB_TABLE_WORD(&OCTAVE_8[semitone]) >> (HIGHEST_OCTAVE - octave)) + 1) >> 1;
}

/* The length of a note, exactly: a 64th's microseconds and remainder, doubled once for every
   halving from 64 down to the note's duration (a whole note is 64 64ths, a 32nd 2); a dotted
   note's first doubling adds the 64th once more, which makes 3 (a dotted 32nd) and then
   96 / duration. Each step carries the remainder over at the tempo, so it stays below it. */
typedef struct {
  uint32_t us;
  uint16_t rest;
} Length;

static SONGLIB_INLINE Length note_length(const songlib_notation* notation, uint8_t duration,
                                         uint8_t dotted) {
  const uint16_t tempo = notation->header.tempo;
  Length length;
  uint8_t doublings = 1;
  length.us = notation->sixty_fourth_us;
  length.rest = notation->sixty_fourth_rest;
  for (; duration < 32; duration = (uint8_t)(duration << 1)) ++doublings;
  do {
    length.us <<= 1;
    length.rest = (uint16_t)(length.rest << 1);
    if (length.rest >= tempo) {
      length.rest = (uint16_t)(length.rest - tempo);
      ++length.us;
    }
    if (dotted) {
      dotted = 0;
      length.us += notation->sixty_fourth_us;
      length.rest = (uint16_t)(length.rest + notation->sixty_fourth_rest);
      if (length.rest >= tempo) {
        length.rest = (uint16_t)(length.rest - tempo);
        ++length.us;
      }
    }
  } while (--doublings != 0);
  return length;
}

/* One note, with the blanks around it and the ',' or the end after it; 0 when it breaks the
   notation. */
static SONGLIB_INLINE uint8_t read_note(songlib_notation* notation, songlib_note* note) {
  uint8_t first;
  uint16_t duration;
  uint8_t octave;
  char letter;
  skip_blanks(notation);
  first = notation->byte; /* a duration's first byte, a digit, when one comes */
  note->position = notation->position;
  note->octave = notation->header.octave;
  note->dotted = 0;
  /* Most notes have no duration of their own: the test comes before the call. */
  if (digit_of(notation->byte) >= 10) {
    duration = notation->header.duration;
  } else if (!valid_duration(duration = read_number(notation))) {
    return fail_at(notation, SONGLIB_NOTATION_ERROR_NOTE_DURATION, note->position, first);
  }
  note->duration = (uint8_t)duration;
  letter = (char)lower(notation->byte);
  if (letter == 'p') {
    note->semitone = -1;
  } else if (letter >= 'a' && letter <= 'h') {
    note->semitone = SONGLIB_TABLE_BYTE(&LETTER_SEMITONES[letter - 'a']);
  } else {
    return fail(notation, SONGLIB_NOTATION_ERROR_NOTE);
  }
  advance(notation);
  if (notation->byte == '#') {
    if (letter == 'e' || letter == 'b' || letter == 'h' || letter == 'p') {
      notation->error.letter = letter;
      return fail(notation, SONGLIB_NOTATION_ERROR_SHARP);
    }
    ++note->semitone;
    advance(notation);
  }
  if (notation->byte == '.') {
    note->dotted = 1;
    advance(notation);
  }
  octave = digit_of(notation->byte);
  if (octave < 10) {
    if ((uint8_t)(octave - LOWEST_OCTAVE) > HIGHEST_OCTAVE - LOWEST_OCTAVE) {
      return fail(notation, SONGLIB_NOTATION_ERROR_OCTAVE);
    }
    note->octave = octave;
    advance(notation);
  }
  if (notation->byte == '.' && !note->dotted) {
    note->dotted = 1;
    advance(notation);
  }
  skip_blanks(notation);
  if (ended(notation)) {
    notation->state = STATE_END;
  } else if (notation->byte == ',') {
    advance(notation);
  } else {
    return fail(notation, SONGLIB_NOTATION_ERROR_NOTE_END);
  }
  return 1;
}

songlib_notation_step songlib_notation_read(songlib_notation* notation, songlib_note* note) {
  if (notation->state != STATE_NOTES) {
    return notation->state == STATE_END ? SONGLIB_NOTATION_END : SONGLIB_NOTATION_FAILED;
  }
  return read_note(notation, note) ? SONGLIB_NOTATION_NOTE : SONGLIB_NOTATION_FAILED;
}

void songlib_notation_time(songlib_notation* notation, songlib_note* note) {
  /* The start, rounded; the exact time moves on by the note; the length is what the rounded
     time moved. */
  Length length = note_length(notation, note->duration, note->dotted);
  uint16_t tempo = notation->header.tempo;
  uint8_t up = (uint16_t)(2 * notation->remainder) >= tempo;
  note->start_us = notation->elapsed_us + up;
  length.rest = (uint16_t)(length.rest + notation->remainder);
  if (length.rest >= tempo) {
    length.rest = (uint16_t)(length.rest - tempo);
    ++length.us;
  }
  notation->elapsed_us += length.us;
  notation->remainder = length.rest;
  note->length_us = length.us + ((uint16_t)(2 * length.rest) >= tempo) - up;
  note->frequency_chz = frequency(note->semitone, note->octave);
}

songlib_notation_step songlib_notation_next(songlib_notation* notation, songlib_note* note) {
  songlib_notation_step step = songlib_notation_read(notation, note);
  if (step == SONGLIB_NOTATION_NOTE) songlib_notation_time(notation, note);
  return step;
}

uint32_t songlib_notation_frequency_chz(int8_t semitone, uint8_t octave) {
  return frequency(semitone, octave);
}
