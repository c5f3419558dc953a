/*
 * songlib_byte_source: the functions that give songlib_notation a text's bytes, wherever the
 * text is: in memory, in AVR program memory, as a zero-terminated string in either, or in a
 * song library that the reader (songlib_reader.h) opened, in memory, in program memory or
 * behind its read callback. None of them copies the text: a song never has to fit in RAM.
 *
 *   songlib_song_source source;
 *   songlib_song_source_init(&source, &lib, &song);
 *   songlib_notation_begin(&notation, songlib_song_source_next, &source);
 *   songlib_player_load_text(&player, songlib_song_source_next, &source);  (a card's library)
 *
 *   static const char melody[] PROGMEM = "melody:d=8,o=5,b=140:c,e,g";
 *   songlib_notation_begin(&notation, songlib_progmem_string_next, (void*)melody);
 */
#ifndef SONGLIB_BYTE_SOURCE_H
#define SONGLIB_BYTE_SOURCE_H

#include <stdint.h>

#include "songlib_notation.h"
#include "songlib_reader.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A text of `size` bytes in memory or in AVR program memory. */
typedef struct {
  const uint8_t* bytes;
  uint32_t size;
  uint8_t in_progmem;
} songlib_memory_source;

/* A song's text in a library, read through the reader. */
typedef struct {
  const songlib* lib;
  uint16_t offset; /* of the text in the library */
  uint16_t length; /* of the text */
  uint8_t status;  /* SONGLIB_OK, or the reader's error (a songlib_status) that ended it early */
} songlib_song_source;

/* Gives the `size` bytes at `bytes`. */
void songlib_memory_source_init(songlib_memory_source* source, const void* bytes, uint32_t size);
/* The same for bytes in AVR program memory (PROGMEM); elsewhere the same as memory. */
void songlib_progmem_source_init(songlib_memory_source* source, const void* bytes, uint32_t size);
/* The byte function of a songlib_memory_source, passed as the context. */
int16_t songlib_memory_source_next(void* source, songlib_position position);

/* The byte functions of a zero-terminated text, passed as the context itself: in memory, and
   in AVR program memory (elsewhere the same as memory). The text ends at its zero byte. */
int16_t songlib_string_next(void* string, songlib_position position);
int16_t songlib_progmem_string_next(void* string, songlib_position position);

/* Gives the text of `song` in `lib`; the source keeps where the text lies, and `lib` must
   outlive it. */
void songlib_song_source_init(songlib_song_source* source, const songlib* lib,
                              const songlib_song* song);
/* What songlib_song_source_next gives for a read error: neither a byte nor the end. */
#define SONGLIB_READ_FAILED (-2)

/* The byte function of a songlib_song_source. A read error stays in source->status and
   gives SONGLIB_READ_FAILED from then on, which fails the notation's step. */
int16_t songlib_song_source_next(void* source, songlib_position position);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_BYTE_SOURCE_H */
