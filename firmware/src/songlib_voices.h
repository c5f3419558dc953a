/*
 * songlib_voices: the songs of several voices in a library. The format has no field for it:
 * a song of N voices is N slots, one text per voice, tied by their names. The song list names
 * the voices GROUP.1.h, GROUP.2.h, ... GROUP.N.h (N from 2 to 9), in that order; voice 1 is
 * the melody, the highest part, and voice N the bass. A slot's name is its list line
 * lower-cased and cut to 11 bytes, so GROUP has at most 7 bytes with the ".h".
 *
 * The rule on a slot's name: `<group>.<n>`, or `<group>.<n>.` and anything after it (an
 * extension, maybe cut short), where `<group>` is not empty and `<n>` is one digit 1 to 9,
 * is voice n of `<group>`; the first '.' followed by such a digit ends the group. A group is
 * the slots of one `<group>`; it is whole when its voices are 1 to N, none missing, each
 * once. A player of one voice plays each voice as a song of its own.
 *
 *   songlib_song bass;
 *   uint8_t voices = songlib_group_voices(&lib, "duet");     (2 for duet.1.h and duet.2.h)
 *   if (voices > 0) songlib_find_voice(&lib, "duet", voices, &bass);
 *
 * C99, no heap, no stdio; a group is looked up slot by slot, at load time.
 */
#ifndef SONGLIB_VOICES_H
#define SONGLIB_VOICES_H

#include <stdint.h>

#include "songlib_reader.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The most voices a group has: one digit. */
#define SONGLIB_VOICES_MAX 9

/* The voice (1 to 9) that a slot's `name` (zero-terminated) gives by the rule above, and in
   `*group_length` (when not null) how many bytes of the name its group takes; 0 when the
   name is not a voice of a group. */
uint8_t songlib_voice_of(const char* name, uint8_t* group_length);

/* The song that is voice `voice` (1 to 9) of `group` (compared A to Z lower-cased, as slot
   names are); the first if there are several. SONGLIB_ERROR_NO_SONG when there is none. */
songlib_status songlib_find_voice(const songlib* lib, const char* group, uint8_t voice,
                                  songlib_song* song);

/* How many voices `group` has when it is whole (2 to 9; 1 for a lone GROUP.1); 0 when the
   library holds none of its voices, or they are not 1 to N each once, or it cannot be read. */
uint8_t songlib_group_voices(const songlib* lib, const char* group);

#ifdef __cplusplus
}
#endif

#endif /* SONGLIB_VOICES_H */
