/* See lean_notation.h: the device's build of the notation core, under names of its own. */
#undef SONGLIB_WIDE
#undef SONGLIB_NOTATION_DETAILS
#define songlib_notation_byte lean_songlib_notation_byte
#define songlib_notation_begin lean_songlib_notation_begin
#define songlib_notation_begin_bytes lean_songlib_notation_begin_bytes
#define songlib_notation_restart lean_songlib_notation_restart
#define songlib_notation_read lean_songlib_notation_read
#define songlib_notation_time lean_songlib_notation_time
#define songlib_notation_next lean_songlib_notation_next
#define songlib_notation_name lean_songlib_notation_name
#define songlib_notation_frequency_chz lean_songlib_notation_frequency_chz
#include "lean_notation.h"

#include "../../firmware/src/songlib_notation.c"

typedef struct {
  const uint8_t* text;
  uint16_t size;
} Text;

static int16_t text_byte(void* context, songlib_position position) {
  const Text* text = (const Text*)context;
  return position < text->size ? text->text[position] : -1;
}

int lean_notation_read(const uint8_t* text, uint16_t size, uint8_t by_function, lean_note* notes,
                       int room, int* code, uint32_t* total_us) {
  songlib_notation notation;
  songlib_note note;
  songlib_notation_step step;
  Text source;
  int count = 0;
  source.text = text;
  source.size = size;
  *code = by_function ? songlib_notation_begin(&notation, text_byte, &source)
                      : songlib_notation_begin_bytes(&notation, text, size, 0);
  *total_us = 0;
  if (*code != SONGLIB_NOTATION_OK) return -1;
  while ((step = songlib_notation_next(&notation, &note)) == SONGLIB_NOTATION_NOTE) {
    if (count < room) {
      notes[count].start_us = note.start_us;
      notes[count].length_us = note.length_us;
      notes[count].frequency_chz = note.frequency_chz;
      notes[count].duration = note.duration;
      notes[count].dotted = note.dotted;
      notes[count].semitone = note.semitone;
      notes[count].octave = note.octave;
    }
    ++count;
  }
  *total_us = songlib_notation_time_us(&notation);
  return step == SONGLIB_NOTATION_END ? count : -1;
}

unsigned lean_notation_size(void) { return sizeof(songlib_notation); }
