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

/* The byte at `offset`, 0 to 255, or a status negated: SONGLIB_ERROR_FORMAT outside the
   library, SONGLIB_ERROR_READ when the callback failed. Two arguments, in registers a call
   may use: the reader's other functions read one byte at a time through it. */
static int16_t byte_at(const songlib* lib, uint32_t offset) {
  uint8_t byte;
  if (offset >= lib->size) return -SONGLIB_ERROR_FORMAT;
  if (lib->bytes != NULL) {
    const uint8_t* at = lib->bytes + offset;
    return lib->in_progmem ? SONGLIB_PROGMEM_BYTE(at) : *at;
  }
  return lib->read(lib->context, offset, &byte, 1) == 0 ? byte : -SONGLIB_ERROR_READ;
}

/* A slot as read: its text's offset and length (with the zero byte), whether any of its
   bytes is not zero, and the last byte of its name, which must be. */
typedef struct {
  uint16_t offset;
  uint16_t length;
  uint8_t filled;
  uint8_t name_end;
} Slot;

/* Reads slot `slot` into *read, and its name's 12 bytes into `name` when that is not null. */
static songlib_status read_slot(const songlib* lib, uint8_t slot, char* name, Slot* read) {
  const uint16_t at = (uint16_t)(slot * SONGLIB_READER_SLOT_SIZE);
  uint8_t i;
  /* Every field starts at zero: the offset and length are shifted in a byte at a time. */
  read->filled = 0;
  read->name_end = 0;
  read->offset = 0;
  read->length = 0;
  for (i = 0; i < SONGLIB_READER_SLOT_SIZE; ++i) {
    const int16_t byte = byte_at(lib, (uint16_t)(at + i));
    if (byte < 0) return (songlib_status)-byte;
    read->filled |= (uint8_t)byte;
    if (i < SONGLIB_READER_NAME_SIZE) {
      read->name_end = (uint8_t)byte;
      if (name != NULL) name[i] = (char)byte;
    } else if (i < SONGLIB_READER_LENGTH_AT) {
      /* Little-endian, as the slot holds them: the second byte shifts the first down. */
      read->offset = (uint16_t)(read->offset >> 8 | (uint16_t)byte << 8);
    } else {
      read->length = (uint16_t)(read->length >> 8 | (uint16_t)byte << 8);
    }
  }
  return SONGLIB_OK;
}

/* Checks the directory against the size, slot by slot, so that every later read lies inside
   the file: filled slots first, each text right behind the one before, ended by a zero byte,
   the last one ending where the file does. The directory runs to the first text: the first
   slot's offset says how far (1536 in songlib.dat); one empty slot is a library of no song. */
static songlib_status check_directory(songlib* lib) {
  uint16_t directory = SONGLIB_READER_DIRECTORY_SIZE;
  uint32_t expected = 0;
  uint8_t slot;
  Slot read;
  for (slot = 0; (uint16_t)(slot * SONGLIB_READER_SLOT_SIZE) < directory; ++slot) {
    int16_t last;
    songlib_status status = read_slot(lib, slot, NULL, &read);
    if (status != SONGLIB_OK) return status;
    if (slot == 0) {
      if (read.filled) {
        directory = read.offset;
        if (directory == 0 || directory % SONGLIB_READER_SLOT_SIZE != 0 ||
            directory > SONGLIB_READER_DIRECTORY_SIZE) {
          return SONGLIB_ERROR_FORMAT;
        }
      } else if (lib->size == SONGLIB_READER_SLOT_SIZE) {
        directory = SONGLIB_READER_SLOT_SIZE; /* the used-slots form of no song */
      }
      expected = directory;
    }
    if (!read.filled) continue;
    if (lib->count != slot) return SONGLIB_ERROR_FORMAT; /* a gap before a filled slot */
    if (read.name_end != 0 || read.length == 0 || read.offset != expected) {
      return SONGLIB_ERROR_FORMAT;
    }
    expected = (uint32_t)read.offset + read.length;
    last = byte_at(lib, expected - 1);
    if (last != 0) return last < 0 ? (songlib_status)-last : SONGLIB_ERROR_FORMAT;
    lib->count = (uint8_t)(slot + 1);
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
  Slot read;
  songlib_status status;
  if (slot >= lib->count) return SONGLIB_ERROR_NO_SONG;
  status = read_slot(lib, slot, song->name, &read);
  if (status != SONGLIB_OK) return status;
  song->slot = slot;
  song->name[SONGLIB_READER_NAME_SIZE - 1] = '\0';
  song->offset = read.offset;
  song->length = (uint16_t)(read.length - 1);
  song->position = 0;
  return SONGLIB_OK;
}

songlib_status songlib_find(const songlib* lib, const char* name, songlib_song* song) {
  uint8_t slot;
  for (slot = 0; slot < lib->count; ++slot) {
    uint8_t i, same = 1, ended = 0;
    songlib_status status = songlib_song_at(lib, slot, song);
    if (status != SONGLIB_OK) return status;
    /* The name rule, as the writer applies it to ASCII: the first 11 bytes, A to Z in lower
       case, zeros after them. */
    for (i = 0; i < SONGLIB_READER_NAME_SIZE; ++i) {
      char wanted = 0;
      if (i < SONGLIB_READER_NAME_SIZE - 1 && !ended) {
        wanted = name[i];
        ended = wanted == '\0';
        if (wanted >= 'A' && wanted <= 'Z') wanted = (char)(wanted - 'A' + 'a');
      }
      same &= song->name[i] == wanted;
    }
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
  int16_t got;
  if (song->position >= song->length) return SONGLIB_ERROR_END;
  got = byte_at(lib, (uint32_t)song->offset + song->position);
  if (got < 0) return (songlib_status)-got;
  *byte = (uint8_t)got;
  ++song->position;
  return SONGLIB_OK;
}
