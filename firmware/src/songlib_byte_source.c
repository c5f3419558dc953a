/* songlib_byte_source: see songlib_byte_source.h. */
#include "songlib_byte_source.h"

#include <stddef.h>

#if defined(__AVR__)
#include <avr/pgmspace.h>
#define SONGLIB_PROGMEM_BYTE(address) pgm_read_byte(address)
#else
#define SONGLIB_PROGMEM_BYTE(address) (*(const uint8_t*)(address))
#endif

static void memory_init(songlib_memory_source* source, const void* bytes, uint32_t size,
                        uint8_t in_progmem) {
  source->bytes = (const uint8_t*)bytes;
  source->size = size;
  source->in_progmem = in_progmem;
}

void songlib_memory_source_init(songlib_memory_source* source, const void* bytes, uint32_t size) {
  memory_init(source, bytes, size, 0);
}

void songlib_progmem_source_init(songlib_memory_source* source, const void* bytes, uint32_t size) {
  memory_init(source, bytes, size, 1);
}

int16_t songlib_memory_source_next(void* context, songlib_position position) {
  const songlib_memory_source* source = (const songlib_memory_source*)context;
  const uint8_t* at = source->bytes + position;
  if (position >= source->size) return -1;
  return source->in_progmem ? SONGLIB_PROGMEM_BYTE(at) : *at;
}

int16_t songlib_string_next(void* string, songlib_position position) {
  uint8_t byte = ((const uint8_t*)string)[position];
  return byte != 0 ? byte : -1;
}

int16_t songlib_progmem_string_next(void* string, songlib_position position) {
  uint8_t byte = SONGLIB_PROGMEM_BYTE((const uint8_t*)string + position);
  return byte != 0 ? byte : -1;
}

void songlib_song_source_init(songlib_song_source* source, const songlib* lib,
                              const songlib_song* song) {
  source->lib = lib;
  source->offset = song->offset;
  source->length = song->length;
  source->status = SONGLIB_OK;
}

int16_t songlib_song_source_next(void* context, songlib_position position) {
  songlib_song_source* source = (songlib_song_source*)context;
  const songlib* lib = source->lib;
  const uint16_t offset = (uint16_t)(source->offset + position); /* the directory's 16 bits */
  uint8_t byte;
  if (source->status != SONGLIB_OK) return SONGLIB_READ_FAILED;
  if (position >= source->length) return -1;
  /* Opening the library checked that the text lies inside it: read straight from where it
     is, with no call more between the notation and a card. */
  if (lib->bytes != NULL) {
    return lib->in_progmem ? SONGLIB_PROGMEM_BYTE(lib->bytes + offset) : lib->bytes[offset];
  }
  if (lib->read(lib->context, offset, &byte, 1) == 0) return byte;
  source->status = SONGLIB_ERROR_READ;
  return SONGLIB_READ_FAILED;
}
