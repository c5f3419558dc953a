/* songlib_notation: see songlib_notation.h. */
#include "songlib_notation.h"

#include <stddef.h>

#if defined(__AVR__)
#include <avr/pgmspace.h>
#define SONGLIB_TABLE PROGMEM
#define SONGLIB_TABLE_WORD(address) pgm_read_dword(address)
#define SONGLIB_TABLE_BYTE(address) pgm_read_byte(address)
#define SONGLIB_PROGMEM_BYTE(address) pgm_read_byte(address)
#else
#define SONGLIB_TABLE
#define SONGLIB_TABLE_WORD(address) (*(address))
#define SONGLIB_TABLE_BYTE(address) (*(address))
#define SONGLIB_PROGMEM_BYTE(address) (*(address))
#endif

/* Kept out of line: avr-gcc would copy them into every caller. */
#if defined(__GNUC__)
#define SONGLIB_NOINLINE __attribute__((noinline))
#define SONGLIB_INLINE __inline__ __attribute__((always_inline))
#else
#define SONGLIB_NOINLINE
#define SONGLIB_INLINE
#endif

/* What only the tools' build keeps: where an error is, the first blank, the name's span. */
#if defined(SONGLIB_NOTATION_DETAILS)
#define DETAIL(statement) statement
#else
#define DETAIL(statement)
#endif

#define LOWEST_OCTAVE 4
#define HIGHEST_OCTAVE 8
#define SLOWEST_TEMPO 25
#define FASTEST_TEMPO 900
#define MAX_DIGITS 4
#define TOO_MANY_DIGITS 10000
/* A 64th of a whole note at one beat per minute: 4 beats of 60 s, over 64, in microseconds. */
#define SIXTY_FOURTH_US_AT_ONE_BPM 3750000UL
/* The halvings of a whole note down to a 64th, the unit of time. */
#define SIXTY_FOURTH_HALVINGS 6
/* The blanks a call reads in a row before it hands the rest to the next call. */
#define MAX_BLANKS 1
#define MORE_TO_READ 2

/* The bits of `flags`: how the text is read (from AVR program memory; through byte_at, else
   from memory at context); how far: the text has ended at the position (it is not asked
   again), a read error, the notes have ended, a call has failed. */
#define IN_PROGMEM 1
#define BY_FUNCTION 2
#define ENDED 4
#define READ_ERROR SONGLIB_NOTATION_READ_ERROR_FLAG
#define NOTES_ENDED 16
#define FAILED SONGLIB_NOTATION_FAILED_FLAG
#define TRAILING 64                   /* a note is read up to the blanks after it */
#define LETTER_READ 128               /* a note is read up to its letter */
#define HELD (TRAILING | LETTER_READ) /* blanks read before a note, whose first byte is held */
#define HOW_READ (IN_PROGMEM | BY_FUNCTION)

/* The octave table (songlib_notation.h) without its last 7 bits: every octave's frequency is
   rounded from there, and none needs them (see songlib_notation_frequency_chz). */
#define SHIFTED(value) (value) >> 7,
static const uint32_t OCTAVE_8[12] SONGLIB_TABLE = {SONGLIB_NOTATION_OCTAVE_8(SHIFTED)};

/* The semitones of the letters a to h; h is the b of German names. */
static const uint8_t LETTER_SEMITONES[8] SONGLIB_TABLE = {9, 11, 0, 2, 4, 5, 7, 11};

/* A blank; a macro, since avr-gcc makes a byte of the answer of a function. */
#define is_blank(byte) ((byte) == ' ' || (byte) == '\t')

/* The digit's value, or 10 and more for any other byte. */
static uint8_t digit_of(uint8_t byte) { return (uint8_t)(byte - '0'); }

/* The end of the text: ENDED, and 0, which fits nowhere but in a name. */
static uint8_t end_of_text(songlib_notation* notation) {
  notation->flags |= ENDED;
  return 0;
}

/* next for a text read through its byte function, or ended. */
SONGLIB_NOINLINE static uint8_t next_by_function(songlib_notation* notation) {
  const songlib_position position = notation->position;
  int16_t byte = -1;
  if (!(notation->flags & ENDED) && position != SONGLIB_NOTATION_NONE) {
    byte = notation->source.byte_at(notation->context, position);
  }
  if ((uint16_t)byte <= 255) {
    notation->position = (songlib_position)(position + 1);
    return (uint8_t)byte;
  }
  notation->flags |= byte == -1 ? ENDED : ENDED | READ_ERROR;
  return 0;
}

/* Reads the byte at the position and steps past it. At the end of the text it gives 0, which
   fits nowhere but in a name, and sets ENDED (with READ_ERROR for a read error), which tells
   it from a zero byte; the text is not asked again. A text in memory or in program memory
   ends at its size, and one without a size at its zero byte; a position that would not fit
   ends any text. A text in memory is read here, with no register to save. */
static uint8_t next(songlib_notation* notation) {
  const uint8_t flags = notation->flags;
  const songlib_position position = notation->position;
  const songlib_position size = notation->source.size;
  const uint8_t* at = (const uint8_t*)notation->context + position;
  uint8_t byte;
  if (flags & (ENDED | BY_FUNCTION)) return next_by_function(notation);
  if (position >= size) return end_of_text(notation);
  byte = (flags & IN_PROGMEM) ? SONGLIB_PROGMEM_BYTE(at) : *at;
  if (byte == 0 && size == SONGLIB_NOTATION_NONE) return end_of_text(notation);
  notation->position = (songlib_position)(position + 1);
  return byte;
}

static uint8_t ended(const songlib_notation* notation) { return notation->flags & ENDED; }

int16_t songlib_notation_byte(const songlib_notation* notation, songlib_position position) {
  songlib_notation at = *notation;
  uint8_t byte;
  at.flags &= HOW_READ;
  at.position = position;
  byte = next(&at);
  return ended(&at) ? -1 : byte;
}

#if defined(SONGLIB_NOTATION_DETAILS)
/* The position of the byte just read: the text's length at its end. */
static songlib_position here(const songlib_notation* notation) {
  return ended(notation) ? notation->position : notation->position - 1;
}

/* The byte just read as an error reports it: -1 for the end. */
static int16_t found(const songlib_notation* notation, uint8_t byte) {
  return ended(notation) ? -1 : byte;
}

/* Fails at `position`, where `found_byte` is; the letter, for the codes that name one, is set
   before. Returns 0, what a step that fails returns. */
static uint8_t fail_at(songlib_notation* notation, uint8_t code, songlib_position position,
                       int16_t found_byte) {
  notation->error.code = code;
  notation->error.position = position;
  notation->error.found = found_byte;
  notation->flags |= FAILED;
  return 0;
}

/* Fails at the byte just read. */
static uint8_t fail_here(songlib_notation* notation, uint8_t code, uint8_t byte) {
  return fail_at(notation, code, here(notation), found(notation, byte));
}

#define FAIL(code, byte) return fail_here(notation, code, byte)
#define FAIL_AT(code, position, found_byte) return fail_at(notation, code, position, found_byte)
#else
static uint8_t fail(songlib_notation* notation) {
  notation->flags |= FAILED;
  return 0;
}
#define FAIL(code, byte) return fail(notation)
#define FAIL_AT(code, position, found_byte) return fail(notation)
#endif

/* The next byte that is no blank. */
SONGLIB_NOINLINE static uint8_t next_token(songlib_notation* notation) {
  for (;;) {
    const uint8_t byte = next(notation);
    if (!is_blank(byte)) return byte;
    DETAIL(if (notation->first_blank == SONGLIB_NOTATION_NONE) notation->first_blank =
               notation->position - 1);
  }
}

/* The first byte from `byte` on that is no blank. */
static uint8_t skip_blanks(songlib_notation* notation, uint8_t byte) {
  if (!is_blank(byte)) return byte;
  DETAIL(if (notation->first_blank == SONGLIB_NOTATION_NONE) notation->first_blank =
             notation->position - 1);
  return next_token(notation);
}

/* A number as read: its value, TOO_MANY_DIGITS past four digits, 0 for none; and the byte
   after it. */
typedef struct {
  uint16_t value;
  uint8_t after;
} Number;

SONGLIB_NOINLINE static Number read_number(songlib_notation* notation, uint8_t byte) {
  Number number;
  uint8_t digits = MAX_DIGITS;
  number.value = 0;
  for (; digit_of(byte) < 10; byte = next(notation)) {
    if (digits == 0) {
      number.value = TOO_MANY_DIGITS; /* and stays so, however many digits follow */
    } else {
      number.value = (uint16_t)(number.value * 10 + digit_of(byte));
      --digits;
    }
  }
  number.after = byte;
  return number;
}

/* The halvings of a whole note down to a duration: 0 for 1 to 5 for 32; 6 for a number that
   is no duration (0, 3, 64, ...). */
SONGLIB_NOINLINE static uint8_t halvings_of(uint16_t duration) {
  uint8_t halvings = 0, power;
  if (duration == 0 || duration > 32 || (duration & (duration - 1)) != 0) {
    return SIXTY_FOURTH_HALVINGS;
  }
  for (power = (uint8_t)duration; power > 1; power >>= 1) ++halvings;
  return halvings;
}

/* The name runs to the first ':'; blanks before and after it are not part of it. Then the
   settings: d=, o= and b=, each once, or none ("x::c"); after a ',' a setting must come. */
static uint8_t read_header(songlib_notation* notation) {
  uint8_t byte, seen = 0;
  DETAIL(songlib_position name_start; songlib_position name_end;)
  byte = next_token(notation);
  /* An empty name has nothing but the ':' or the end at its start. */
  if (byte == ':' || ended(notation)) FAIL(SONGLIB_NOTATION_ERROR_NAME, byte);
  DETAIL(name_start = name_end = here(notation));
  do {
    DETAIL(if (!is_blank(byte)) name_end = notation->position);
    byte = next(notation);
  } while (byte != ':' && !ended(notation));
  DETAIL(if (name_end < here(notation) && notation->first_blank == SONGLIB_NOTATION_NONE)
             notation->first_blank = name_end;
         notation->header.name_start = name_start; notation->header.name_end = name_end);
  if (ended(notation)) FAIL(SONGLIB_NOTATION_ERROR_NAME_END, byte);
  byte = next_token(notation);
  if (byte == ':') return 1;
  for (;;) {
    const uint8_t key = byte | 0x20; /* lower case, for letters */
    uint8_t bit;
    uint16_t value;
    Number number;
    DETAIL(songlib_position value_at; int16_t value_found;)
    bit = key == 'd' ? 1 : key == 'o' ? 2 : key == 'b' ? 4 : 0;
    if (bit == 0) FAIL(SONGLIB_NOTATION_ERROR_SETTING, byte);
    DETAIL(notation->error.letter = (char)key);
    if (seen & bit) FAIL(SONGLIB_NOTATION_ERROR_SETTING_AGAIN, byte);
    seen |= bit;
    byte = next_token(notation);
    if (byte != '=') FAIL(SONGLIB_NOTATION_ERROR_EQUALS, byte);
    DETAIL(notation->error.letter = 0);
    byte = next_token(notation);
    /* A value that does not fit is reported at its first byte. */
    DETAIL(value_at = here(notation); value_found = found(notation, byte));
    number = read_number(notation, byte);
    value = number.value;
    /* Only a valid value is kept: the header of a text that failed stays what it was. No
       digit is a value of 0. */
    if (bit == 1) {
      if (halvings_of(value) >= SIXTY_FOURTH_HALVINGS) goto invalid;
      notation->header.duration = (uint8_t)value;
    } else if (bit == 2) {
      if ((uint16_t)(value - LOWEST_OCTAVE) > HIGHEST_OCTAVE - LOWEST_OCTAVE) goto invalid;
      notation->header.octave = (uint8_t)value;
    } else {
      if ((uint16_t)(value - SLOWEST_TEMPO) > FASTEST_TEMPO - SLOWEST_TEMPO) goto invalid;
      notation->header.tempo = value;
    }
    byte = skip_blanks(notation, number.after);
    if (byte == ':') return 1;
    if (byte != ',') FAIL(SONGLIB_NOTATION_ERROR_SETTING_END, byte);
    byte = next_token(notation);
    continue;
  invalid:
    /* The codes of d=, o= and b= follow each other. */
    FAIL_AT(SONGLIB_NOTATION_ERROR_DEFAULT_DURATION + (bit >> 1), value_at, value_found);
  }
}

/* After a step: a read error fails it, whatever the grammar made of the end it met. */
static uint8_t read_failed(songlib_notation* notation) {
  if (!(notation->flags & READ_ERROR)) return notation->flags & FAILED;
  DETAIL(fail_at(notation, SONGLIB_NOTATION_ERROR_READ, notation->position, -1));
  notation->flags |= FAILED;
  return 1;
}

/* Reads the name and settings of a text whose bytes are set. */
static songlib_notation_code start_reading(songlib_notation* notation) {
  uint16_t tempo;
  notation->header.duration = SONGLIB_NOTATION_DEFAULT_DURATION;
  notation->header.octave = SONGLIB_NOTATION_DEFAULT_OCTAVE;
  notation->header.tempo = SONGLIB_NOTATION_DEFAULT_TEMPO;
  DETAIL(notation->header.name_start = notation->header.name_end = 0;
         notation->error.code = SONGLIB_NOTATION_OK; notation->error.position = 0;
         notation->error.found = -1; notation->error.letter = 0;
         notation->first_blank = SONGLIB_NOTATION_NONE);
  notation->elapsed_us = 0;
  notation->remainder = 0;
  notation->notes_start = 0;
  notation->position = 0;
  read_header(notation);
  if (read_failed(notation)) {
#if defined(SONGLIB_NOTATION_DETAILS)
    return (songlib_notation_code)notation->error.code;
#else
    return notation->flags & READ_ERROR ? SONGLIB_NOTATION_ERROR_READ
                                        : SONGLIB_NOTATION_ERROR_BROKEN;
#endif
  }
  /* The one division by the tempo. */
  tempo = notation->header.tempo;
  notation->sixty_fourth_us = SIXTY_FOURTH_US_AT_ONE_BPM / tempo;
  notation->sixty_fourth_rest = (uint16_t)(SIXTY_FOURTH_US_AT_ONE_BPM % tempo);
  notation->notes_start = notation->position;
  return SONGLIB_NOTATION_OK;
}

songlib_notation_code songlib_notation_begin(songlib_notation* notation, songlib_byte_at_fn byte_at,
                                             void* context) {
  notation->flags = BY_FUNCTION;
  notation->source.byte_at = byte_at;
  notation->context = context;
  return start_reading(notation);
}

songlib_notation_code songlib_notation_begin_bytes(songlib_notation* notation, const void* bytes,
                                                   songlib_position size, uint8_t in_progmem) {
  notation->flags = in_progmem ? IN_PROGMEM : 0;
  notation->context = (void*)bytes;
  notation->source.size = size;
  return start_reading(notation);
}

void songlib_notation_restart(songlib_notation* notation) {
  if (notation->notes_start == 0) return; /* a text is at least "x:" before its notes */
  notation->position = notation->notes_start;
  notation->flags &= HOW_READ;
}

/* Skips blanks from `byte` on, MAX_BLANKS at most: the first byte that is no blank, or, once
   that many are read, the next blank, which the caller tells by is_blank. */
static uint8_t skip_some_blanks(songlib_notation* notation, uint8_t byte) {
  uint8_t blanks = MAX_BLANKS;
  while (is_blank(byte) && blanks-- != 0) {
    DETAIL(if (notation->first_blank == SONGLIB_NOTATION_NONE) notation->first_blank =
               notation->position - 1);
    byte = next(notation);
  }
  return byte;
}

/* One note, with the blanks around it and the ',' or the end after it, into *note: 1, or 0
   when it breaks the notation, or MORE_TO_READ when the call has read its share and the rest
   is the next call's: blanks after the note (TRAILING), and blanks before it, MAX_BLANKS in a
   row; on a device also the first byte after blanks (HELD, in note->pitch) and the letter
   after digits (LETTER_READ), so that no call reads more than five bytes. *note holds the note
   as far as it is read. */
SONGLIB_NOINLINE static uint8_t read_note(songlib_notation* notation, songlib_written_note* note) {
  uint8_t byte, pitch, length;
  const uint8_t resume = notation->flags & (TRAILING | LETTER_READ);
  DETAIL(uint8_t letter = 0);
  notation->flags &= (uint8_t) ~(TRAILING | LETTER_READ);
  pitch = note->pitch;
  length = note->length;
  if (resume == HELD) {
    byte = pitch;
  } else if (resume) {
    byte = next(notation);
    if (resume == TRAILING) goto after_note;
    goto after_letter;
  } else {
    byte = next(notation);
    if (is_blank(byte)) {
      byte = skip_some_blanks(notation, byte);
      if (is_blank(byte)) return MORE_TO_READ;
#if !defined(SONGLIB_NOTATION_DETAILS)
      /* The note's first byte starts the next call. */
      note->pitch = byte;
      notation->flags |= HELD;
      return MORE_TO_READ;
#endif
    }
  }
  DETAIL(notation->note_start = here(notation));
  if (digit_of(byte) < 10) {
    /* The duration's digits: past 32, or past four digits, it is none; 255 stays so. */
    uint8_t value = 0, digits = MAX_DIGITS;
    DETAIL(const int16_t first = byte);
    do {
      value = digits == 0 || value > 3 ? 255 : (uint8_t)(value * 10 + digit_of(byte));
      if (digits != 0) --digits;
    } while (digit_of(byte = next(notation)) < 10);
    length = halvings_of(value);
    if (length >= SIXTY_FOURTH_HALVINGS) {
      FAIL_AT(SONGLIB_NOTATION_ERROR_NOTE_DURATION, notation->note_start, first);
    }
#if !defined(SONGLIB_NOTATION_DETAILS)
    /* The letter, after digits, ends the call. */
    notation->flags |= LETTER_READ;
#endif
  } else {
    /* The default, a duration that was checked: its halvings are its bits below the top. */
    uint8_t duration = notation->header.duration;
    for (length = 0; duration > 1; duration >>= 1) ++length;
  }
  {
    const uint8_t lower = byte | 0x20; /* lower case, for letters */
    if (lower == 'p') {
      pitch = SONGLIB_PAUSE;
    } else if ((uint8_t)(lower - 'a') < 8) {
      pitch = SONGLIB_TABLE_BYTE(&LETTER_SEMITONES[lower - 'a']);
    } else {
      FAIL(SONGLIB_NOTATION_ERROR_NOTE, byte);
    }
    DETAIL(letter = lower);
  }
  pitch |= (uint8_t)(notation->header.octave << 4);
  if (notation->flags & LETTER_READ) {
    note->pitch = pitch;
    note->length = length;
    return MORE_TO_READ;
  }
  byte = next(notation);
after_letter:
  if (byte == '#') {
    /* e, b and h have no sharp, nor has a pause. */
    const uint8_t semitone = SONGLIB_PITCH_SEMITONE(pitch);
    if (semitone == 4 || semitone >= 11) {
      DETAIL(notation->error.letter = (char)letter);
      FAIL(SONGLIB_NOTATION_ERROR_SHARP, byte);
    }
    ++pitch;
    byte = next(notation);
  }
  if (byte == '.') {
    length |= SONGLIB_DOTTED;
    byte = next(notation);
  }
  if (digit_of(byte) < 10) {
    if ((uint8_t)(digit_of(byte) - LOWEST_OCTAVE) > HIGHEST_OCTAVE - LOWEST_OCTAVE) {
      FAIL(SONGLIB_NOTATION_ERROR_OCTAVE, byte);
    }
    pitch = (uint8_t)(SONGLIB_PITCH_SEMITONE(pitch) | digit_of(byte) << 4);
    byte = next(notation);
  }
  if (byte == '.' && !(length & SONGLIB_DOTTED)) {
    length |= SONGLIB_DOTTED;
    byte = next(notation);
  }
  if (0) {
  after_note:
    /* In blanks after the note: some more of them, up to the next call's share. */
    byte = skip_some_blanks(notation, byte);
  }
  note->pitch = pitch;
  note->length = length;
  /* Blanks after the note are the next call's. */
  if (is_blank(byte)) {
    DETAIL(if (notation->first_blank == SONGLIB_NOTATION_NONE) notation->first_blank =
               notation->position - 1);
    notation->flags |= TRAILING;
    return MORE_TO_READ;
  }
  if (ended(notation)) {
    notation->flags |= NOTES_ENDED;
  } else if (byte != ',') {
    FAIL(SONGLIB_NOTATION_ERROR_NOTE_END, byte);
  }
  return 1;
}

songlib_notation_step songlib_notation_read(songlib_notation* notation,
                                            songlib_written_note* note) {
  uint8_t read;
  if (notation->flags & (NOTES_ENDED | FAILED)) {
    return notation->flags & FAILED ? SONGLIB_NOTATION_FAILED : SONGLIB_NOTATION_END;
  }
  read = read_note(notation, note);
  if (notation->flags & (READ_ERROR | FAILED)) {
    read_failed(notation);
    return SONGLIB_NOTATION_FAILED;
  }
  return read == MORE_TO_READ ? SONGLIB_NOTATION_MORE : SONGLIB_NOTATION_NOTE;
}

/* The length of a note, exactly: a 64th's microseconds and remainder, doubled once for every
   halving from 64 down to the note's duration (a whole note is 64 64ths, a 32nd 2); a dotted
   note's first doubling adds the 64th once more, which makes 3 (a dotted 32nd) and then
   96 / duration. Each step carries the remainder over at the tempo, so it stays below it. */
void songlib_notation_time(songlib_notation* notation, uint8_t length) {
  const uint16_t tempo = notation->header.tempo;
  const uint32_t sixty_fourth_us = notation->sixty_fourth_us;
  const uint16_t sixty_fourth_rest = notation->sixty_fourth_rest;
  uint32_t us = sixty_fourth_us;
  uint16_t rest = sixty_fourth_rest;
  uint8_t doublings = (uint8_t)(SIXTY_FOURTH_HALVINGS - (length & 7));
  uint8_t dotted = length & SONGLIB_DOTTED;
  do {
    us <<= 1;
    rest = (uint16_t)(rest << 1);
    if (dotted) {
      dotted = 0;
      us += sixty_fourth_us;
      rest = (uint16_t)(rest + sixty_fourth_rest);
    }
    while (rest >= tempo) {
      rest = (uint16_t)(rest - tempo);
      ++us;
    }
  } while (--doublings != 0);
  /* The exact time moves on by the note. */
  rest = (uint16_t)(rest + notation->remainder);
  if (rest >= tempo) {
    rest = (uint16_t)(rest - tempo);
    ++us;
  }
  notation->elapsed_us += us;
  notation->remainder = rest;
}

uint32_t songlib_notation_frequency_chz(int8_t semitone, uint8_t octave) {
  if ((uint8_t)semitone > 11 || octave > HIGHEST_OCTAVE) return 0;
  /* round(x / 2^k) is (floor(x / 2^(k-1)) + 1) / 2: from 1/256 cHz in octave 8 to cHz in
     `octave`, k = 16 - octave, and the table has shifted by 7 already. */
  return ((SONGLIB_TABLE_WORD(&OCTAVE_8[(uint8_t)semitone]) >> (HIGHEST_OCTAVE - octave)) + 1) >> 1;
}

songlib_notation_step songlib_notation_next(songlib_notation* notation, songlib_note* note) {
  songlib_written_note written;
  songlib_notation_step step;
  uint8_t semitone;
  /* The start, rounded; the length is what the rounded time moves by the note. Kept in the
     note, not in registers across the calls. */
  note->start_us = songlib_notation_time_us(notation);
  while ((step = songlib_notation_read(notation, &written)) == SONGLIB_NOTATION_MORE) {
  }
  if (step != SONGLIB_NOTATION_NOTE) return step;
  songlib_notation_time(notation, written.length);
  note->length_us = (uint32_t)(songlib_notation_time_us(notation) - note->start_us);
  semitone = SONGLIB_PITCH_SEMITONE(written.pitch);
  note->octave = SONGLIB_PITCH_OCTAVE(written.pitch);
  note->semitone = semitone == SONGLIB_PAUSE ? -1 : (int8_t)semitone;
  note->frequency_chz = songlib_notation_frequency_chz(note->semitone, note->octave);
  DETAIL(note->position = notation->note_start);
  note->duration = (uint8_t)(1u << (written.length & 7));
  note->dotted = (written.length & SONGLIB_DOTTED) != 0;
  return SONGLIB_NOTATION_NOTE;
}

uint8_t songlib_notation_name(songlib_notation* notation, char* buffer, uint8_t size) {
  const uint8_t flags = notation->flags;
  const songlib_position position = notation->position;
  uint8_t copied = 0, length = 0, byte;
  if (size == 0) return 0;
  notation->flags &= HOW_READ;
  notation->position = 0;
  /* The name ends at its last byte that is no blank, or where the buffer does. */
  for (byte = next_token(notation); !ended(notation) && byte != ':'; byte = next(notation)) {
    if (copied + 1u < size) buffer[copied++] = (char)byte;
    if (!is_blank(byte)) length = copied;
  }
  buffer[length] = '\0';
  notation->flags = flags;
  notation->position = position;
  return length;
}
