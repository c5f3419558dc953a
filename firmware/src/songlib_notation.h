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
 * Two builds of the same code. The tools define SONGLIB_WIDE: a position is a uint32_t
 * (reading stops at 4 GiB less one byte) and a start a uint64_t, since the longest text of a
 * library holds 16384 dotted whole notes, which at b=25 last 14.4 s each, 65.5 hours in all;
 * and SONGLIB_WIDE brings SONGLIB_NOTATION_DETAILS: an error's code, position, byte and letter
 * (notation.error), the first blank (notation.first_blank) and the name's span in the header,
 * what `songlib check --rtttl` reports. A device has neither: a position is a uint16_t (a text
 * of a library holds at most 65534 bytes, and reading stops at 65535), a start a uint32_t of
 * microseconds, as the clock that plays it is (Arduino's micros()), which wraps past 71.6
 * minutes as that clock does, and a text that breaks the notation is refused at the same byte,
 * with the code SONGLIB_NOTATION_ERROR_BROKEN alone: the tools have told where. The two read
 * every text the same, to the microsecond up to 71.6 minutes. A length is a uint32_t (at most
 * 14 400 000 us), a frequency a uint32_t of centihertz (B8 is 790213).
 *
 *   songlib_notation notation;
 *   songlib_note note;
 *   if (songlib_notation_begin_bytes(&notation, "x:b=120:c,e", 11, 0) == SONGLIB_NOTATION_OK)
 *     while (songlib_notation_next(&notation, &note) == SONGLIB_NOTATION_NOTE) play(&note);
 *
 * The text is read straight from memory or program memory, or through a function that gives
 * the byte at a position (songlib_byte_source.h). The core asks for the positions in order,
 * from 0, each once, and never again once one has given the end; only songlib_notation_restart
 * goes back, to the first note, and songlib_notation_byte and songlib_notation_name read the
 * text again from where they are told. Whatever the bytes, each call ends and reads no byte
 * past the text's end.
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
/* No position: the text has no blank, or no size. */
#define SONGLIB_NOTATION_NONE 0xFFFFFFFFu
#if !defined(SONGLIB_NOTATION_DETAILS)
#define SONGLIB_NOTATION_DETAILS 1
#endif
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

/* The byte of a text at `position`, 0 to 255; -1 past its end; any other value is a read
   error, which ends the text and fails the step that met it. */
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
  SONGLIB_NOTATION_ERROR_NOTE_END = 14,        /* ',' between notes */
  SONGLIB_NOTATION_ERROR_READ = 15,            /* the text's next byte: it could not be read */
  SONGLIB_NOTATION_ERROR_BROKEN = 16 /* without SONGLIB_NOTATION_DETAILS: any of 1 to 14 */
} songlib_notation_code;

#if defined(SONGLIB_NOTATION_DETAILS)
/* The first thing in a text that breaks the notation. */
typedef struct {
  songlib_position position; /* of the first byte that does not fit; the text's length at its
                                end */
  int16_t found;             /* that byte, or -1 for the end of the text */
  uint8_t code;              /* a songlib_notation_code */
  char letter;               /* the setting or note letter the code names, lower case; else 0 */
} songlib_notation_error;
#endif

/* What comes before the notes. */
typedef struct {
#if defined(SONGLIB_NOTATION_DETAILS)
  songlib_position name_start; /* the name is bytes [name_start, name_end) of the text, */
  songlib_position name_end;   /* without the blanks around it */
#endif
  uint16_t tempo;   /* beats per minute, a beat being a quarter note: 25 to 900 */
  uint8_t duration; /* the default duration: 1 a whole note, 2 a half, ... 32 */
  uint8_t octave;   /* the default octave: 4 to 8 */
} songlib_notation_header;

/* A pitch in one byte: the octave in the high four bits, the semitone (0 for c to 11 for b)
   in the low four; a pause has SONGLIB_PAUSE there. */
#define SONGLIB_PITCH(semitone, octave) ((uint8_t)((octave) << 4 | (semitone)))
#define SONGLIB_PITCH_SEMITONE(pitch) ((uint8_t)((pitch)&15))
#define SONGLIB_PITCH_OCTAVE(pitch) ((uint8_t)((pitch) >> 4))
#define SONGLIB_PAUSE 15

/* A note as written, in two bytes: what songlib_notation_read gives, and what a player keeps
   of a note between reading and playing it. `length` is the duration's halvings from a whole
   note, 0 for 1 to 5 for 32, plus SONGLIB_DOTTED for a dotted note. */
typedef struct {
  uint8_t pitch;
  uint8_t length;
} songlib_written_note;
#define SONGLIB_DOTTED 8

/* One note (or pause) of the stream, timed. */
typedef struct {
  songlib_time_us start_us; /* from the song's beginning */
  uint32_t length_us;       /* the next note's start less this one's */
  uint32_t frequency_chz;   /* in hundredths of a hertz; 0 for a pause */
#if defined(SONGLIB_NOTATION_DETAILS)
  songlib_position position; /* of the note's first byte in the text */
#endif
  uint8_t duration; /* 1, 2, 4, 8, 16 or 32, as written or by default */
  uint8_t dotted;   /* 1 when half as long again */
  int8_t semitone;  /* 0 for c to 11 for b; -1 for a pause */
  uint8_t octave;   /* 4 to 8, as written or by default */
} songlib_note;

/* What songlib_notation_next and songlib_notation_read gave. */
typedef enum {
  SONGLIB_NOTATION_NOTE = 0,   /* a note */
  SONGLIB_NOTATION_END = 1,    /* no note is left: the whole text is sound */
  SONGLIB_NOTATION_FAILED = 2, /* the text breaks the notation, or could not be read */
  SONGLIB_NOTATION_MORE = 3    /* songlib_notation_read only: blanks, read on in the next call */
} songlib_notation_step;

/* A text being read. The caller owns it; only header (and, with SONGLIB_NOTATION_DETAILS,
   error and first_blank) are to be read. */
typedef struct {
  /* Private. */
  uint8_t flags;             /* how the text is read, and how far */
  songlib_position position; /* of the next byte to read */
  void* context;             /* the text itself, or the byte function's */
  union {
    songlib_position size; /* of a text at context; SONGLIB_NOTATION_NONE: to its zero byte */
    songlib_byte_at_fn byte_at;
  } source;
  songlib_position notes_start; /* of the first note */
  songlib_time_us elapsed_us;   /* the exact time of the notes timed so far is */
  uint16_t remainder;           /* elapsed_us + remainder / tempo microseconds */
  uint32_t sixty_fourth_us;     /* a 64th at the tempo is sixty_fourth_us */
  uint16_t sixty_fourth_rest;   /* + sixty_fourth_rest / tempo microseconds */
  /* Public. */
  songlib_notation_header header; /* once songlib_notation_begin has succeeded */
#if defined(SONGLIB_NOTATION_DETAILS)
  songlib_notation_error error; /* once a call has failed */
  songlib_position first_blank; /* the first blank read so far, or SONGLIB_NOTATION_NONE */
  songlib_position note_start;  /* private: of the last note's first byte */
#endif
} songlib_notation;

/* Starts reading a text from its first byte, which `byte_at(context, 0)` gives, and reads its
   name and settings into notation->header. On an error (in notation->error, with
   SONGLIB_NOTATION_DETAILS) songlib_notation_next fails. */
songlib_notation_code songlib_notation_begin(songlib_notation* notation, songlib_byte_at_fn byte_at,
                                             void* context);

/* The same for a text of `size` bytes at `bytes`, in memory or, with `in_progmem`, in AVR
   program memory (elsewhere the same as memory); a size of SONGLIB_NOTATION_NONE reads up to
   the text's zero byte. Faster than a byte function, and the same to the byte. */
songlib_notation_code songlib_notation_begin_bytes(songlib_notation* notation, const void* bytes,
                                                   songlib_position size, uint8_t in_progmem);

/* Reads the next note into *note, with the ',' or the end after it, and times it;
   SONGLIB_NOTATION_END when the text has ended after a note, SONGLIB_NOTATION_FAILED (again
   and again) at an error. A text has at least one note. */
songlib_notation_step songlib_notation_next(songlib_notation* notation, songlib_note* note);

/* The two halves of songlib_notation_next, for a player that keeps a note in two bytes and
   spreads its work: songlib_notation_read reads the next note as it is written, with what
   follows it, and gives what songlib_notation_next would, or SONGLIB_NOTATION_MORE when it has
   read its share: it reads on where it was in the next call, with the same note. A call ends
   at blanks after a note, and at a second blank in a row before one; on a device also after
   the first byte that follows blanks, and after a letter that follows digits, so that no call
   there reads more than five bytes. songlib_notation_time counts a note of that length: the
   time moves on by it. */
songlib_notation_step songlib_notation_read(songlib_notation* notation, songlib_written_note* note);
void songlib_notation_time(songlib_notation* notation, uint8_t length);

/* The time of the notes timed so far, in microseconds from the song's beginning (or from
   what songlib_notation_restart and a player's play moved it to): the start of the note that
   comes next, or, at the end, the song's length. The exact time rounded, a half up;
   remainder < tempo <= 900, so twice it fits. */
static inline songlib_time_us songlib_notation_time_us(const songlib_notation* notation) {
  return notation->elapsed_us + ((uint16_t)(2 * notation->remainder) >= notation->header.tempo);
}

/* Reads the notes again from the first, without reading the name and settings again: a song
   that plays again, its first note starting exactly where the last one ended. Does nothing
   unless the settings were read; after an error, reads up to it again. */
void songlib_notation_restart(songlib_notation* notation);

/* The bits of notation->flags that tell how a text has stopped: a call has failed, and
   whether a read error (the byte function gave neither a byte nor -1) was why. */
#define SONGLIB_NOTATION_FAILED_FLAG 32
#define SONGLIB_NOTATION_READ_ERROR_FLAG 8

/* Whether a call has failed: SONGLIB_NOTATION_FAILED_FLAG for a text that breaks the
   notation, with SONGLIB_NOTATION_READ_ERROR_FLAG too for one that could not be read; 0 while
   the text is sound. */
static inline uint8_t songlib_notation_failure(const songlib_notation* notation) {
  return (uint8_t)(notation->flags &
                   (SONGLIB_NOTATION_FAILED_FLAG | SONGLIB_NOTATION_READ_ERROR_FLAG));
}

/* The byte of the text at `position`, as it was begun, or -1 past its end. */
int16_t songlib_notation_byte(const songlib_notation* notation, songlib_position position);

/* Copies the name of a text that was begun, as songlib_notation_begin reads it (without the
   blanks around it), into `buffer` of `size` bytes with a zero byte, cut to fit; returns the
   bytes copied. Reads the text again from its first byte, and leaves the notation as it was. */
uint8_t songlib_notation_name(songlib_notation* notation, char* buffer, uint8_t size);

/* The equal-tempered frequency of a semitone (0 for c to 11 for b) in an octave (0 to 8), in
   hundredths of a hertz, A4 being 44000; 0 for a pause (a negative semitone, or
   SONGLIB_PAUSE) or out of range. */
uint32_t songlib_notation_frequency_chz(int8_t semitone, uint8_t octave);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_NOTATION_H */
