/*
 * songlib_notation: reads a song in the ring tone notation one byte at a time and gives its
 * notes one at a time, in constant memory. C99, no heap, no stdio, no floating point; 8-bit
 * parts and up. The host's tools read the notation with this same code.
 *
 *   name:d=4,o=5,b=100:8c6,e,g.,2p,4f#5.
 *
 * The text: a name up to the first ':'; the settings, each at most once, in any order and
 * either case, separated by ',' and ended by ':' (d= the default duration: 1, 2, 4, 8, 16 or
 * 32; o= the default octave: 4 to 8; b= the tempo: 25 to 900 beats per minute; "x::c" leaves
 * them all out: d=4, o=6, b=63); then the notes, separated by ','. A note is an optional
 * duration, a letter a to g, h (the same as b) or p (a pause) in either case, an optional '#'
 * (not after e, b, h or p), and an optional octave digit with one dot before or after it that
 * makes the note half as long again. Numbers have at most four digits. Blanks (space, tab)
 * around the parts are accepted, and the first one is reported: some players stop at them.
 *
 * Time: a beat is a quarter note, so a whole note lasts 4 beats. Each start is counted from
 * the song's beginning in 64ths of a whole note (a dotted 32nd is 3 of them, a dotted whole
 * 96), which is exact, and turned into microseconds once: start = round(64ths * 3750000 /
 * tempo), a half rounded up. A note's length is the next start less its own, so rounding never
 * adds up and the lengths add up exactly to the song's rounded length. The division by the
 * tempo is made once, when the settings are read, into a 64th's whole microseconds and its
 * remainder; a note's length is that pair doubled or tripled, exactly, with no division or
 * multiplication.
 *
 * Frequencies are equal-tempered, A4 = 440 Hz, octaves numbered as written (C4 = 261.63 Hz):
 * one octave's table in 1/256 of a centihertz, shifted down per octave and rounded once, so
 * each is within half a centihertz (and 1/512 more) of the exact value.
 *
 * Widths. On a device a start is a uint32_t of microseconds, as the clock that plays it is
 * (Arduino's micros()): past 71.6 minutes it wraps as that clock does, and a player that takes
 * differences of it plays on. A position is a uint16_t: a text of a library holds at most
 * 65534 bytes, and reading stops at 65535. The host's tools build the core with SONGLIB_WIDE
 * defined, so that any text and any length of song is counted exactly: a position is then a
 * uint32_t (reading stops at 4 GiB less one byte) and a start a uint64_t, since the longest
 * text of a library holds 16384 dotted whole notes, which at b=25 last 14.4 s each, 65.5 hours
 * in all. Either way the two agree to the microsecond up to 71.6 minutes. A length is a
 * uint32_t (at most 14 400 000 us), a frequency a uint32_t of centihertz (B8 is 790213).
 *
 *   songlib_notation notation;
 *   songlib_note note;
 *   songlib_memory_source text;   (songlib_byte_source.h)
 *   songlib_memory_source_init(&text, "x:b=120:c,e", 11);
 *   if (songlib_notation_begin(&notation, songlib_memory_source_next, &text) == 0)
 *     while (songlib_notation_next(&notation, &note) == SONGLIB_NOTATION_NOTE) play(&note);
 *
 * The text is read through a function that gives the byte at a position. The core asks for
 * the positions in order, from 0, each once, and never again once one has given -1; only
 * songlib_notation_restart goes back, to the first note. Whatever the bytes, each call ends
 * and reads no byte past the text's end.
 */
#ifndef SONGLIB_NOTATION_H
#define SONGLIB_NOTATION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(SONGLIB_WIDE)
typedef uint32_t songlib_position;
typedef uint64_t songlib_time_us;
/* No position: the text has no blank. */
#define SONGLIB_NOTATION_NONE 0xFFFFFFFFu
#else
typedef uint16_t songlib_position;
typedef uint32_t songlib_time_us;
#define SONGLIB_NOTATION_NONE 0xFFFFu
#endif

/* C8 to B8 in 1/256 of a centihertz, 440 Hz * 2^((96 + semitone - 57) / 12) * 25600: the
   table every frequency is rounded from (see songlib_notation_frequency_chz), for back ends
   that work out their settings from it at compile time. X(value) for each of the 12. */
/* clang-format off */
#define SONGLIB_NOTATION_OCTAVE_8(X)                                          \
  X(107161832UL) X(113534006UL) X(120285089UL) X(127437613UL)                 \
  X(135015447UL) X(143043884UL) X(151549716UL) X(160561331UL)                 \
  X(170108804UL) X(180224000UL) X(190940677UL) X(202294600UL)
/* clang-format on */

/* The frequency of semitone `octave_8` (an entry of the table above) in `octave`, in
   centihertz, as songlib_notation_frequency_chz gives it: a constant expression. */
#define SONGLIB_NOTATION_FREQUENCY_CHZ(octave_8, octave) \
  ((((octave_8) >> (15 - (octave))) + 1) >> 1)

/* The byte of a text at `position`, 0 to 255, or -1 past its end (any other value counts as
   the end). */
typedef int16_t (*songlib_byte_at_fn)(void* context, songlib_position position);

/* The defaults of a text that leaves its settings out. */
#define SONGLIB_NOTATION_DEFAULT_DURATION 4
#define SONGLIB_NOTATION_DEFAULT_OCTAVE 6
#define SONGLIB_NOTATION_DEFAULT_TEMPO 63

/* What the text should have held at the error's position (see songlib_notation_message). */
typedef enum {
  SONGLIB_NOTATION_OK = 0,
  SONGLIB_NOTATION_ERROR_NAME = 1,             /* a name */
  SONGLIB_NOTATION_ERROR_NAME_END = 2,         /* ':' after the name */
  SONGLIB_NOTATION_ERROR_SETTING = 3,          /* a setting: d=, o= or b= */
  SONGLIB_NOTATION_ERROR_SETTING_AGAIN = 4,    /* each setting once (letter: the setting's) */
  SONGLIB_NOTATION_ERROR_EQUALS = 5,           /* '=' after the setting's letter (letter) */
  SONGLIB_NOTATION_ERROR_DEFAULT_DURATION = 6, /* a duration of 1, 2, 4, 8, 16 or 32 after d= */
  SONGLIB_NOTATION_ERROR_DEFAULT_OCTAVE = 7,   /* an octave from 4 to 8 after o= */
  SONGLIB_NOTATION_ERROR_TEMPO = 8,            /* a tempo from 25 to 900 after b= */
  SONGLIB_NOTATION_ERROR_SETTING_END = 9,      /* ',' or ':' after a setting */
  SONGLIB_NOTATION_ERROR_NOTE_DURATION = 10,   /* a note, or a valid duration before it */
  SONGLIB_NOTATION_ERROR_NOTE = 11,            /* a note: a to g, h, or p */
  SONGLIB_NOTATION_ERROR_SHARP = 12,           /* no '#' after that letter (letter) */
  SONGLIB_NOTATION_ERROR_OCTAVE = 13,          /* an octave from 4 to 8 */
  SONGLIB_NOTATION_ERROR_NOTE_END = 14         /* ',' between notes */
} songlib_notation_code;

/* The first thing in a text that breaks the notation. */
typedef struct {
  songlib_position position; /* of the first byte that does not fit; the text's length at its
                                end */
  int16_t found;             /* that byte, or -1 for the end of the text */
  uint8_t code;              /* a songlib_notation_code */
  char letter;               /* the setting or note letter the code names, lower case; else 0 */
} songlib_notation_error;

/* What comes before the notes. */
typedef struct {
  songlib_position name_start; /* the name is bytes [name_start, name_end) of the text, */
  songlib_position name_end;   /* without the blanks around it */
  uint16_t tempo;              /* beats per minute, a beat being a quarter note: 25 to 900 */
  uint8_t duration;            /* the default duration: 1 a whole note, 2 a half, ... 32 */
  uint8_t octave;              /* the default octave: 4 to 8 */
} songlib_notation_header;

/* One note (or pause) of the stream. */
typedef struct {
  songlib_time_us start_us;  /* from the song's beginning */
  uint32_t length_us;        /* the next note's start less this one's */
  uint32_t frequency_chz;    /* in hundredths of a hertz; 0 for a pause */
  songlib_position position; /* of the note's first byte in the text */
  uint8_t duration;          /* 1, 2, 4, 8, 16 or 32, as written or by default */
  uint8_t dotted;            /* 1 when half as long again */
  int8_t semitone;           /* 0 for c to 11 for b; -1 for a pause */
  uint8_t octave;            /* 4 to 8, as written or by default */
} songlib_note;

/* What songlib_notation_next gave. */
typedef enum {
  SONGLIB_NOTATION_NOTE = 0,  /* a note, in *note */
  SONGLIB_NOTATION_END = 1,   /* no note is left: the whole text is sound */
  SONGLIB_NOTATION_FAILED = 2 /* the text breaks the notation: see error */
} songlib_notation_step;

/* A text being read. The caller owns it; only header, error and first_blank are to be read.
   What a note's reading uses comes first: an 8-bit part reaches the first 64 bytes of a
   struct fastest. */
typedef struct {
  /* Private. */
  uint8_t reading;           /* how the text is read, and whether it has ended */
  songlib_position position; /* of byte */
  songlib_position size;     /* of a text at context; SONGLIB_NOTATION_NONE: to a zero byte */
  void* context;             /* the byte function's, or the text itself */
  uint8_t byte;              /* the byte at position; 0 past the end */
  uint8_t state;
  songlib_byte_at_fn byte_at;
  songlib_time_us elapsed_us;   /* the exact time of the notes given so far is */
  uint16_t remainder;           /* elapsed_us + remainder / tempo microseconds */
  uint32_t sixty_fourth_us;     /* a 64th at the tempo is sixty_fourth_us */
  uint16_t sixty_fourth_rest;   /* + sixty_fourth_rest / tempo microseconds */
  songlib_position notes_start; /* of the first note */
  /* Public. */
  songlib_notation_header header; /* once songlib_notation_begin has succeeded */
  songlib_notation_error error;   /* once a call has failed */
  songlib_position first_blank;   /* the first blank read so far, or SONGLIB_NOTATION_NONE */
} songlib_notation;

/* Starts reading a text from its first byte, which `byte_at(context, 0)` gives, and reads its
   name and settings into notation->header. On an error the code is also in notation->error,
   and songlib_notation_next fails. */
songlib_notation_code songlib_notation_begin(songlib_notation* notation, songlib_byte_at_fn byte_at,
                                             void* context);

/* The same for a text of `size` bytes at `bytes`, in memory or, with `in_progmem`, in AVR
   program memory (elsewhere the same as memory); a size of SONGLIB_NOTATION_NONE reads up to
   the text's zero byte. Faster than a byte function, and the same to the byte. */
songlib_notation_code songlib_notation_begin_bytes(songlib_notation* notation, const void* bytes,
                                                   songlib_position size, uint8_t in_progmem);

/* Reads the next note into *note, with the ',' or the end after it; SONGLIB_NOTATION_END when
   the text has ended after a note, SONGLIB_NOTATION_FAILED (again and again) at an error. A
   text has at least one note. */
songlib_notation_step songlib_notation_next(songlib_notation* notation, songlib_note* note);

/* The two halves of songlib_notation_next, for a player that spreads a note's work over two
   calls: songlib_notation_read reads the next note as it is written (its position, duration,
   dot, semitone and octave), with what follows it, and gives what songlib_notation_next would;
   songlib_notation_time then counts that note: its start, length and frequency. Each note
   read is timed once, before the next one is read. */
songlib_notation_step songlib_notation_read(songlib_notation* notation, songlib_note* note);
void songlib_notation_time(songlib_notation* notation, songlib_note* note);

/* The start of the note that songlib_notation_next gives next, in microseconds from the song's
   beginning: once it has given SONGLIB_NOTATION_END, the song's length. The exact time rounded,
   a half up; remainder < tempo <= 900, so twice it fits. */
static inline songlib_time_us songlib_notation_time_us(const songlib_notation* notation) {
  return notation->elapsed_us + ((uint16_t)(2 * notation->remainder) >= notation->header.tempo);
}

/* Reads the notes again from the first, which now starts at `start_us`: a song that plays
   again, without reading its name and settings again. Does nothing unless the settings were
   read; after an error, reads up to it again. */
void songlib_notation_restart(songlib_notation* notation, songlib_time_us start_us);

/* The byte of the text at `position`, as it was begun, or -1 past its end: a name's bytes,
   say, which header.name_start and name_end give. */
int16_t songlib_notation_byte(const songlib_notation* notation, songlib_position position);

/* The equal-tempered frequency of a semitone (0 for c to 11 for b) in an octave (0 to 8), in
   hundredths of a hertz, A4 being 44000; 0 for a pause (a negative semitone) or out of range. */
uint32_t songlib_notation_frequency_chz(int8_t semitone, uint8_t octave);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_NOTATION_H */
