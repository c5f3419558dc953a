/*
 * songlib_reader: reads a song library (songlib.dat, as songpack and `songlib pack` write
 * it) on a microcontroller. C99, no heap, no stdio; 8-bit parts and up.
 *
 * The library can be held in memory (RAM or flash mapped into the address space), in AVR
 * program memory, or behind a read callback (a file on an SD card, say). Opening it checks
 * its directory against its size, so that no later call reads outside it however corrupt
 * or short the file is; a song's text is then read into a buffer or one byte at a time.
 *
 *   songlib lib;
 *   songlib_song song;
 *   char text[128];
 *   if (songlib_open_memory(&lib, songlib_data, sizeof songlib_data) == SONGLIB_OK &&
 *       songlib_find(&lib, "march.h", &song) == SONGLIB_OK &&
 *       songlib_read_text(&lib, &song, text, sizeof text, NULL) == SONGLIB_OK) {
 *     play(text);
 *   }
 *
 * The rules a reader must follow, and this one does: look a song up by slot or by name (a
 * name is the list line lower-cased and cut to 11 bytes); take a text's end from its length,
 * never from the first zero byte, since a text may hold zero bytes; trust no offset or
 * length that the file's size does not cover.
 *
 * Besides the layout of songlib.dat, the reader opens its used-slots form, which `songlib
 * header --used-slots` writes for a library kept in program memory: the filled slots alone,
 * the texts right after them, each offset counted in that shorter array. The directory runs
 * to the first text, so the first slot's offset says which form it is (1536 in songlib.dat);
 * a library of no song is one empty slot.
 */
#ifndef SONGLIB_READER_H
#define SONGLIB_READER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The format: a directory of slots of 16 bytes, then the texts, each ended by a zero byte; the
   directory of songlib.dat has SONGLIB_READER_SLOTS slots, the used-slots form fewer. */
#define SONGLIB_READER_SLOTS 96
#define SONGLIB_READER_SLOT_SIZE 16
#define SONGLIB_READER_NAME_SIZE 12
#define SONGLIB_READER_DIRECTORY_SIZE 1536
/* A slot: the name, then the text's offset and its length with the zero byte, each 16 bits,
   little-endian. */
#define SONGLIB_READER_OFFSET_AT 12
#define SONGLIB_READER_LENGTH_AT 14

typedef enum {
  SONGLIB_OK = 0,
  SONGLIB_ERROR_READ = 1,    /* the read callback failed */
  SONGLIB_ERROR_FORMAT = 2,  /* the library breaks a rule of the format, or is cut short */
  SONGLIB_ERROR_NO_SONG = 3, /* no song in that slot, or of that name */
  SONGLIB_ERROR_BUFFER = 4,  /* the buffer was too small: it holds the text's beginning */
  SONGLIB_ERROR_END = 5      /* stepping through a text: no byte is left */
} songlib_status;

/* Reads `count` bytes at `offset` of the library into `dest`; returns 0 on success. */
typedef int (*songlib_read_fn)(void* context, uint32_t offset, uint8_t* dest, uint16_t count);

typedef struct {
  const uint8_t* bytes; /* the library in memory or program memory, or null */
  uint8_t in_progmem;   /* bytes are in AVR program memory */
  songlib_read_fn read; /* or the callback, with its context */
  void* context;
  uint32_t size; /* of the whole file */
  uint8_t count; /* filled slots, from slot 0 on */
} songlib;

typedef struct {
  uint8_t slot;
  char name[SONGLIB_READER_NAME_SIZE]; /* zero-terminated */
  uint16_t offset;                     /* of the text's first byte in the library */
  uint16_t length;                     /* of the text, without the zero byte that ends it */
  uint16_t position;                   /* of the next byte songlib_next_byte gives */
} songlib_song;

/* Opens a library of `size` bytes held in memory. */
songlib_status songlib_open_memory(songlib* lib, const uint8_t* bytes, uint32_t size);
/* Opens a library held in AVR program memory (PROGMEM); elsewhere the same as memory. */
songlib_status songlib_open_progmem(songlib* lib, const uint8_t* bytes, uint32_t size);
/* Opens a library of `size` bytes that `read` reads. */
songlib_status songlib_open_reader(songlib* lib, songlib_read_fn read, void* context,
                                   uint32_t size);

/* Reads `count` bytes at `offset` of the library into `dest`; SONGLIB_ERROR_FORMAT for bytes
   that the library's size does not cover. */
songlib_status songlib_read_bytes(const songlib* lib, uint32_t offset, uint8_t* dest,
                                  uint16_t count);

/* How many songs the library holds: slots 0 to the count less one. */
uint8_t songlib_count(const songlib* lib);
/* The song in `slot`. */
songlib_status songlib_song_at(const songlib* lib, uint8_t slot, songlib_song* song);
/* The first song whose name is `name` after the name rule (A to Z lower-cased, the first 11
   bytes); "March.h" finds "march.h". */
songlib_status songlib_find(const songlib* lib, const char* name, songlib_song* song);
/* Copies the song's text and a zero byte into `buffer` of `size` bytes; `*copied` (when not
   null) gets the text bytes copied. A buffer too small gets the text's beginning and
   SONGLIB_ERROR_BUFFER. The text may hold zero bytes of its own: use `*copied`. */
songlib_status songlib_read_text(const songlib* lib, const songlib_song* song, char* buffer,
                                 uint16_t size, uint16_t* copied);
/* The song's next byte (0 to 255) into `*byte`, from its start on; SONGLIB_ERROR_END after
   its last. */
songlib_status songlib_next_byte(const songlib* lib, songlib_song* song, uint8_t* byte);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_READER_H */
