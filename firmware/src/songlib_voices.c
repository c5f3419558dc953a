/* songlib_voices: see songlib_voices.h. */
#include "songlib_voices.h"

#include <stddef.h>

uint8_t songlib_voice_of(const char* name, uint8_t* group_length) {
  uint8_t at;
  /* The group is not empty: the '.' that ends it comes at 1 at the soonest. */
  for (at = 1; name[0] != '\0' && name[at] != '\0'; ++at) {
    char digit = name[at + 1];
    if (name[at] == '.' && digit >= '1' && digit <= '9' &&
        (name[at + 2] == '\0' || name[at + 2] == '.')) {
      if (group_length != NULL) *group_length = at;
      return (uint8_t)(digit - '0');
    }
  }
  return 0;
}

/* A to Z lower-cased, as the name rule makes slot names. */
static char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

/* The voice that slot name `name` is of `group`, or 0. */
static uint8_t voice_in_group(const char* name, const char* group) {
  uint8_t length = 0, i;
  uint8_t voice = songlib_voice_of(name, &length);
  if (voice == 0) return 0;
  for (i = 0; i < length; ++i) {
    if (group[i] == '\0' || lower(group[i]) != name[i]) return 0;
  }
  return group[length] == '\0' ? voice : 0;
}

songlib_status songlib_find_voice(const songlib* lib, const char* group, uint8_t voice,
                                  songlib_song* song) {
  uint8_t slot;
  for (slot = 0; slot < songlib_count(lib); ++slot) {
    songlib_status status = songlib_song_at(lib, slot, song);
    if (status != SONGLIB_OK) return status;
    if (voice != 0 && voice_in_group(song->name, group) == voice) return SONGLIB_OK;
  }
  return SONGLIB_ERROR_NO_SONG;
}

uint8_t songlib_group_voices(const songlib* lib, const char* group) {
  uint16_t seen = 0; /* bit n: voice n was found */
  uint8_t slot, highest = 0;
  songlib_song song;
  for (slot = 0; slot < songlib_count(lib); ++slot) {
    uint8_t voice;
    if (songlib_song_at(lib, slot, &song) != SONGLIB_OK) return 0;
    voice = voice_in_group(song.name, group);
    if (voice == 0) continue;
    if (seen & (1u << voice)) return 0; /* a voice twice */
    seen |= (uint16_t)(1u << voice);
    if (voice > highest) highest = voice;
  }
  /* Whole: voices 1 to the highest, each once. */
  return seen == (uint16_t)(((1u << highest) - 1) << 1) ? highest : 0;
}
