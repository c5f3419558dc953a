/* The note listing of every song of a library held in memory (songlib.h, which `songlib
   header --array` writes), printed by the notation core and the reader on a Cortex-M3, built
   as a device builds them: a line "# slot N" before each song's notes, as notes_listing prints
   them on the host. */
#define SONGLIB_DATA_DEFINE
#include "semihosting.h"
#include "songlib.h"
#include "songlib_byte_source.h"
#include "songlib_notation.h"
#include "songlib_notation_text.h"
#include "songlib_reader.h"

static void print_slot(uint8_t slot) {
  char line[16] = "# slot ";
  char* at = line + 7;
  if (slot >= 10) *at++ = (char)('0' + slot / 10);
  *at++ = (char)('0' + slot % 10);
  *at++ = '\n';
  *at = '\0';
  semihosting_print(line);
}

/* Prints one song's notes; 0 when the whole text was read. */
static int print_song(const songlib* lib, uint8_t slot) {
  songlib_song song;
  songlib_song_source source;
  songlib_notation notation;
  songlib_note note;
  songlib_notation_step step = SONGLIB_NOTATION_FAILED;
  if (songlib_song_at(lib, slot, &song) != SONGLIB_OK) return 1;
  songlib_song_source_init(&source, lib, &song);
  if (songlib_notation_begin(&notation, songlib_song_source_next, &source) == SONGLIB_NOTATION_OK) {
    while ((step = songlib_notation_next(&notation, &note)) == SONGLIB_NOTATION_NOTE) {
      char line[SONGLIB_NOTE_LINE_SIZE + 1];
      uint8_t length = songlib_note_line(&note, line);
      line[length] = '\n';
      line[length + 1] = '\0';
      semihosting_print(line);
    }
  }
  if (step != SONGLIB_NOTATION_END) {
    /* The device's build knows only that the text is broken; the tools tell where. */
    semihosting_print("the text breaks the notation\n");
    return 1;
  }
  return 0;
}

int main(void) {
  songlib lib;
  uint8_t slot;
  int failed = 0;
  if (songlib_open_memory(&lib, songlib_data, SONGLIB_DATA_SIZE) != SONGLIB_OK) {
    semihosting_print("the library is broken\n");
    return 1;
  }
  for (slot = 0; slot < songlib_count(&lib); ++slot) {
    print_slot(slot);
    failed |= print_song(&lib, slot);
  }
  return failed;
}
