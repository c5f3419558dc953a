/* songlib_reader: see songlib_reader.h. */
#include "songlib_reader.h"

#include <stddef.h>

#if defined(__AVR__)
#include <avr/pgmspace.h>
#define SONGLIB_PROGMEM_BYTE(address) pgm_read_byte(address)
#else
#define SONGLIB_PROGMEM_BYTE(address) (*(const uint8_t*)(address))
#endif

songlib_status songlib_read_bytes(const songlib* lib, uint32_t offset, uint8_t* dest,
                                  uint16_t count) {
  const uint8_t* from;
  if (offset > lib->size || count > lib->size - offset) return SONGLIB_ERROR_FORMAT;
  if (lib->bytes == NULL) {
    return lib->read(lib->context, offset, dest, count) == 0 ? SONGLIB_OK : SONGLIB_ERROR_READ;
  }
  from = lib->bytes + offset;
  for (; count > 0; --count, ++from) *dest++ = lib->in_progmem ? SONGLIB_PROGMEM_BYTE(from) : *from;
  return SONGLIB_OK;
}

static uint16_t u16le(const uint8_t* bytes) {
  return (uint16_t)(bytes[0] | ((uint16_t)bytes[1] << 8));
}

static uint8_t all_zero(const uint8_t* bytes) {
  uint8_t i;
  for (i = 0; i < SONGLIB_READER_SLOT_SIZE; ++i) {
    if (bytes[i] != 0) return 0;
  }
  return 1;
}

/* Checks the directory against the size, slot by slot, so that every later read lies inside
   the file: filled slots first, each text right behind the one before, the last one ending
   where the file does. The directory runs to the first text. */
static songlib_status check_directory(songlib* lib) {
  uint8_t slot[SONGLIB_READER_SLOT_SIZE];
  uint16_t directory = SONGLIB_READER_DIRECTORY_SIZE;
  uint32_t expected;
  uint8_t i, last = 0;
  songlib_status status = songlib_read_bytes(lib, 0, slot, SONGLIB_READER_SLOT_SIZE);
  if (status != SONGLIB_OK) return status;
  if (!all_zero(slot)) {
    directory = u16le(slot + SONGLIB_READER_OFFSET_AT);
    if (directory == 0 || directory % SONGLIB_READER_SLOT_SIZE != 0 ||
        directory > SONGLIB_READER_DIRECTORY_SIZE) {
      return SONGLIB_ERROR_FORMAT;
    }
  } else if (lib->size == SONGLIB_READER_SLOT_SIZE) {
    directory = SONGLIB_READER_SLOT_SIZE; /* the used-slots form of no song */
  }
  expected = directory;
  for (i = 0; i < directory / SONGLIB_READER_SLOT_SIZE; ++i) {
    uint16_t offset, length;
    status = songlib_read_bytes(lib, (uint32_t)i * SONGLIB_READER_SLOT_SIZE, slot,
                                SONGLIB_READER_SLOT_SIZE);
    if (status != SONGLIB_OK) return status;
    if (all_zero(slot)) continue;
    if (lib->count != i) return SONGLIB_ERROR_FORMAT; /* a gap before a filled slot */
    offset = u16le(slot + SONGLIB_READER_OFFSET_AT);
    length = u16le(slot + SONGLIB_READER_LENGTH_AT);
    if (slot[SONGLIB_READER_NAME_SIZE - 1] != 0 || length == 0 || offset != expected) {
      return SONGLIB_ERROR_FORMAT;
    }
    expected = (uint32_t)offset + length;
    status = songlib_read_bytes(lib, expected - 1, &last, 1);
    if (status != SONGLIB_OK) return status;
    if (last != 0) return SONGLIB_ERROR_FORMAT;
    lib->count = (uint8_t)(i + 1);
  }
  return expected == lib->size ? SONGLIB_OK : SONGLIB_ERROR_FORMAT;
}

static songlib_status open_with(songlib* lib, const uint8_t* bytes, uint8_t in_progmem,
                                songlib_read_fn read, void* context, uint32_t size) {
  songlib_status status;
  lib->bytes = bytes;
  lib->in_progmem = in_progmem;
  lib->read = read;
  lib->context = context;
  lib->size = size;
  lib->count = 0;
  if (bytes == NULL && read == NULL) return SONGLIB_ERROR_READ;
  status = check_directory(lib);
  if (status != SONGLIB_OK) lib->count = 0; /* nothing of a broken library is offered */
  return status;
}

songlib_status songlib_open_memory(songlib* lib, const uint8_t* bytes, uint32_t size) {
  return open_with(lib, bytes, 0, NULL, NULL, size);
}

songlib_status songlib_open_progmem(songlib* lib, const uint8_t* bytes, uint32_t size) {
  return open_with(lib, bytes, 1, NULL, NULL, size);
}

songlib_status songlib_open_reader(songlib* lib, songlib_read_fn read, void* context,
                                   uint32_t size) {
  return open_with(lib, NULL, 0, read, context, size);
}

uint8_t songlib_count(const songlib* lib) { return lib->count; }

songlib_status songlib_song_at(const songlib* lib, uint8_t slot, songlib_song* song) {
  uint32_t at = (uint32_t)slot * SONGLIB_READER_SLOT_SIZE;
  uint8_t fields[4];
  songlib_status status;
  if (slot >= lib->count) return SONGLIB_ERROR_NO_SONG;
  /* The name straight into the song, the offset and length through a buffer of their own. */
  status = songlib_read_bytes(lib, at, (uint8_t*)song->name, SONGLIB_READER_NAME_SIZE);
  if (status == SONGLIB_OK)
    status = songlib_read_bytes(lib, at + SONGLIB_READER_OFFSET_AT, fields, 4);
  if (status != SONGLIB_OK) return status;
  song->slot = slot;
  song->name[SONGLIB_READER_NAME_SIZE - 1] = '\0';
  song->offset = u16le(fields);
  song->length = (uint16_t)(u16le(fields + 2) - 1);
  song->position = 0;
  return SONGLIB_OK;
}

songlib_status songlib_find(const songlib* lib, const char* name, songlib_song* song) {
  char wanted[SONGLIB_READER_NAME_SIZE];
  uint8_t i, slot;
  /* The name rule, as the writer applies it to ASCII. */
  for (i = 0; i < SONGLIB_READER_NAME_SIZE; ++i) wanted[i] = 0;
  for (i = 0; i < SONGLIB_READER_NAME_SIZE - 1 && name[i] != '\0'; ++i) {
    char c = name[i];
    wanted[i] = (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  for (slot = 0; slot < lib->count; ++slot) {
    songlib_status status = songlib_song_at(lib, slot, song);
    uint8_t same = 1;
    if (status != SONGLIB_OK) return status;
    for (i = 0; i < SONGLIB_READER_NAME_SIZE && same; ++i) same = song->name[i] == wanted[i];
    if (same) return SONGLIB_OK;
  }
  return SONGLIB_ERROR_NO_SONG;
}

songlib_status songlib_read_text(const songlib* lib, const songlib_song* song, char* buffer,
                                 uint16_t size, uint16_t* copied) {
  uint16_t count;
  songlib_status status;
  if (copied != NULL) *copied = 0;
  if (size == 0) return SONGLIB_ERROR_BUFFER;
  count = song->length < size - 1 ? song->length : (uint16_t)(size - 1);
  status = songlib_read_bytes(lib, song->offset, (uint8_t*)buffer, count);
  if (status != SONGLIB_OK) {
    buffer[0] = '\0';
    return status;
  }
  buffer[count] = '\0';
  if (copied != NULL) *copied = count;
  return count < song->length ? SONGLIB_ERROR_BUFFER : SONGLIB_OK;
}

songlib_status songlib_next_byte(const songlib* lib, songlib_song* song, uint8_t* byte) {
  songlib_status status;
  if (song->position >= song->length) return SONGLIB_ERROR_END;
  status = songlib_read_bytes(lib, (uint32_t)song->offset + song->position, byte, 1);
  if (status == SONGLIB_OK) ++song->position;
  return status;
}
