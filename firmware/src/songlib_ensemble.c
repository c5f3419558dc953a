/* songlib_ensemble: see songlib_ensemble.h. */
#include "songlib_ensemble.h"

#include <stddef.h>

#include "songlib_voices.h"

#if defined(__GNUC__)
#define SONGLIB_NOINLINE __attribute__((noinline))
#else
#define SONGLIB_NOINLINE
#endif

/* A voice's flags. */
#define LOADED 1        /* loaded and not yet played */
#define SOUNDING 2      /* playing: notes, or its end, to come */
#define HAS_NEXT 4      /* next is timed: it is due at the song's start plus next.start_us */
#define AT_END 8        /* what is due is the voice's end, at next.start_us */
#define READ_PENDING 16 /* the note after the one played is to be read */
#define TIME_PENDING 32 /* the note read is to be timed */
#define PENDING (READ_PENDING | TIME_PENDING)

/* No note is shorter: a 32nd at b=900 lasts 8333 us. */
#define SHORTEST_NOTE_US 8000u

/* The ensemble's flags. */
#define PLAYING 1
#define HAS_DUE 2 /* due_us is when the soonest voice is due */
#define STEPS 4   /* a voice has a step of reading to do */

/* Whether `at` has come at `now`, on a clock that wraps: differences of up to 2^31 us (35
   minutes) either way read right. */
static uint8_t has_come(uint32_t now, uint32_t at) { return (int32_t)(now - at) >= 0; }

static void sound(const songlib_ensemble* ensemble, uint8_t voice, uint32_t frequency_chz) {
  ensemble->output.play(ensemble->output.context, voice, frequency_chz);
}

void songlib_ensemble_init(songlib_ensemble* ensemble, songlib_ensemble_voice* voices,
                           uint8_t count, const songlib_voice_output* output) {
  uint8_t i;
  ensemble->flags = 0;
  ensemble->status = SONGLIB_ENSEMBLE_OK;
  ensemble->failed_voice = 0;
  ensemble->count = count < SONGLIB_ENSEMBLE_MAX_VOICES ? count : SONGLIB_ENSEMBLE_MAX_VOICES;
  ensemble->start_us = ensemble->due_us = ensemble->stepped_us = ensemble->end_us = 0;
  ensemble->due_voices = 0;
  ensemble->voices = voices;
  ensemble->output = *output;
  ensemble->finished = NULL;
  ensemble->finished_context = NULL;
  for (i = 0; i < ensemble->count; ++i) voices[i].flags = 0;
}

void songlib_ensemble_on_finished(songlib_ensemble* ensemble, songlib_ensemble_finished_fn finished,
                                  void* context) {
  ensemble->finished = finished;
  ensemble->finished_context = context;
}

static songlib_ensemble_status fail(songlib_ensemble* ensemble, uint8_t voice,
                                    songlib_ensemble_status status) {
  ensemble->status = (uint8_t)status;
  ensemble->failed_voice = voice;
  return status;
}

/* Voice `index` is due at `at`: it may be the soonest, or due with the soonest. */
static void due_at(songlib_ensemble* ensemble, uint8_t index, uint32_t at) {
  int32_t before = (int32_t)(at - ensemble->due_us);
  if (!(ensemble->flags & HAS_DUE) || before < 0) {
    ensemble->due_us = at;
    ensemble->due_voices = 0;
  } else if (before > 0) {
    return;
  }
  ensemble->due_voices |= (uint16_t)(1u << index);
  ensemble->flags |= HAS_DUE;
}

/* A voice that plays has something due anew, at the song's start plus the core's start of
   it. */
static void timed(songlib_ensemble* ensemble, uint8_t index, songlib_ensemble_voice* voice) {
  voice->due_us = ensemble->start_us + (uint32_t)voice->next.start_us;
  due_at(ensemble, index, voice->due_us);
}

/* The second step of a note: its start, length and frequency, which the back end learns. */
static void time_step(songlib_ensemble* ensemble, uint8_t index, songlib_ensemble_voice* voice) {
  songlib_notation_time(&voice->notation, &voice->next);
  voice->flags = (uint8_t)((voice->flags & ~TIME_PENDING) | HAS_NEXT);
  if (voice->flags & SOUNDING) timed(ensemble, index, voice);
  if (ensemble->output.prepare != NULL) {
    ensemble->output.prepare(ensemble->output.context, index, &voice->next);
  }
}

/* The first step: the note after the one played, as written. Without one, or after a read
   error (a note is trusted only with what follows it), the voice ends where the notes read
   end. */
static void read_step(songlib_ensemble* ensemble, uint8_t index, songlib_ensemble_voice* voice) {
  uint8_t step = (uint8_t)songlib_notation_read(&voice->notation, &voice->next);
  voice->flags &= (uint8_t)~READ_PENDING;
  if (voice->source.status != SONGLIB_OK) {
    fail(ensemble, index, SONGLIB_ENSEMBLE_ERROR_READ);
  } else if (step == SONGLIB_NOTATION_NOTE) {
    voice->flags |= TIME_PENDING;
    return;
  } else if (step == SONGLIB_NOTATION_FAILED) {
    /* A text that was sound when it was loaded and is not now was changed. */
    fail(ensemble, index, SONGLIB_ENSEMBLE_ERROR_NOTATION);
  }
  voice->next.start_us = songlib_notation_time_us(&voice->notation);
  voice->flags |= HAS_NEXT | AT_END;
  timed(ensemble, index, voice);
}

/* Stops a song that plays, silencing its voices, and makes `voice` (if any) ready to load. */
static songlib_ensemble_voice* voice_to_load(songlib_ensemble* ensemble, uint8_t voice) {
  songlib_ensemble_stop(ensemble);
  if (voice >= ensemble->count) {
    fail(ensemble, voice, SONGLIB_ENSEMBLE_ERROR_VOICE);
    return NULL;
  }
  ensemble->voices[voice].flags = 0;
  ensemble->voices[voice].source.status = SONGLIB_OK;
  return &ensemble->voices[voice];
}

/* Reads the whole text that `code` began once, every note to its end, and then its first note
   again, timed: the voice is loaded. */
static songlib_ensemble_status finish_load(songlib_ensemble* ensemble, uint8_t index,
                                           songlib_ensemble_voice* voice, uint8_t code) {
  uint8_t step = SONGLIB_NOTATION_FAILED;
  if (code == SONGLIB_NOTATION_OK) {
    while ((step = (uint8_t)songlib_notation_next(&voice->notation, &voice->next)) ==
           SONGLIB_NOTATION_NOTE) {
    }
  }
  if (voice->source.status == SONGLIB_OK && step == SONGLIB_NOTATION_END) {
    songlib_notation_restart(&voice->notation, 0);
    step = (uint8_t)songlib_notation_read(&voice->notation, &voice->next);
  }
  if (voice->source.status != SONGLIB_OK) return fail(ensemble, index, SONGLIB_ENSEMBLE_ERROR_READ);
  if (step != SONGLIB_NOTATION_NOTE) return fail(ensemble, index, SONGLIB_ENSEMBLE_ERROR_NOTATION);
  time_step(ensemble, index, voice);
  voice->flags |= LOADED;
  ensemble->status = SONGLIB_ENSEMBLE_OK;
  return SONGLIB_ENSEMBLE_OK;
}

songlib_ensemble_status songlib_ensemble_load(songlib_ensemble* ensemble, uint8_t voice,
                                              const songlib* lib, const songlib_song* song) {
  songlib_ensemble_voice* loading = voice_to_load(ensemble, voice);
  uint8_t code;
  if (loading == NULL) return SONGLIB_ENSEMBLE_ERROR_VOICE;
  songlib_song_source_init(&loading->source, lib, song);
  /* A library in memory or in program memory is read straight from there. */
  if (lib->bytes != NULL) {
    code = (uint8_t)songlib_notation_begin_bytes(&loading->notation, lib->bytes + song->offset,
                                                 song->length, lib->in_progmem);
  } else {
    code = (uint8_t)songlib_notation_begin(&loading->notation, songlib_song_source_next,
                                           &loading->source);
  }
  return finish_load(ensemble, voice, loading, code);
}

songlib_ensemble_status songlib_ensemble_load_progmem(songlib_ensemble* ensemble, uint8_t voice,
                                                      const char* text) {
  songlib_ensemble_voice* loading = voice_to_load(ensemble, voice);
  if (loading == NULL) return SONGLIB_ENSEMBLE_ERROR_VOICE;
  return finish_load(
      ensemble, voice, loading,
      (uint8_t)songlib_notation_begin_bytes(&loading->notation, text, SONGLIB_NOTATION_NONE, 1));
}

songlib_ensemble_status songlib_ensemble_load_text(songlib_ensemble* ensemble, uint8_t voice,
                                                   songlib_byte_at_fn byte_at, void* context) {
  songlib_ensemble_voice* loading = voice_to_load(ensemble, voice);
  if (loading == NULL) return SONGLIB_ENSEMBLE_ERROR_VOICE;
  return finish_load(ensemble, voice, loading,
                     (uint8_t)songlib_notation_begin(&loading->notation, byte_at, context));
}

static void unload_all(songlib_ensemble* ensemble) {
  uint8_t i;
  for (i = 0; i < ensemble->count; ++i) ensemble->voices[i].flags = 0;
}

songlib_ensemble_status songlib_ensemble_load_group(songlib_ensemble* ensemble, const songlib* lib,
                                                    const char* group) {
  uint8_t voices = songlib_group_voices(lib, group);
  uint8_t i;
  songlib_ensemble_stop(ensemble);
  unload_all(ensemble);
  if (voices == 0) return fail(ensemble, 0, SONGLIB_ENSEMBLE_ERROR_NO_GROUP);
  for (i = 0; i < ensemble->count && i < voices; ++i) {
    /* The bass, the group's last voice, in the ensemble's last one. */
    uint8_t number = (uint8_t)(i + 1 == ensemble->count ? voices : i + 1);
    songlib_song song;
    songlib_ensemble_status status;
    if (songlib_find_voice(lib, group, number, &song) != SONGLIB_OK) {
      status = fail(ensemble, i, SONGLIB_ENSEMBLE_ERROR_READ);
    } else {
      status = songlib_ensemble_load(ensemble, i, lib, &song);
    }
    if (status != SONGLIB_ENSEMBLE_OK) {
      unload_all(ensemble);
      return status;
    }
  }
  return SONGLIB_ENSEMBLE_OK;
}

/* What comes next, once the voices due have been played: the soonest voice due, whether a
   voice has a step to do, or, when no voice is left, the song's end. */
static void schedule(songlib_ensemble* ensemble) {
  uint8_t i, flags = 0;
  ensemble->flags &= (uint8_t) ~(HAS_DUE | STEPS);
  for (i = 0; i < ensemble->count; ++i) {
    songlib_ensemble_voice* voice = &ensemble->voices[i];
    flags |= voice->flags;
    if ((voice->flags & (SOUNDING | HAS_NEXT)) == (SOUNDING | HAS_NEXT)) {
      due_at(ensemble, i, voice->due_us);
    }
  }
  if (!(flags & SOUNDING)) {
    ensemble->flags = 0;
    if (ensemble->finished != NULL) {
      ensemble->finished(ensemble->finished_context, ensemble, ensemble->end_us);
    }
    return;
  }
  if (flags & PENDING) ensemble->flags |= STEPS;
}

void songlib_ensemble_play(songlib_ensemble* ensemble, uint32_t now_us) {
  uint8_t i, loaded = 0;
  if (ensemble->flags & PLAYING) return;
  for (i = 0; i < ensemble->count; ++i) {
    songlib_ensemble_voice* voice = &ensemble->voices[i];
    if (voice->flags & LOADED) {
      voice->flags = (uint8_t)((voice->flags & ~LOADED) | SOUNDING);
      /* Every voice's time moves onto the caller's clock from the same instant. */
      voice->due_us = now_us + (uint32_t)voice->next.start_us;
      loaded = 1;
    }
  }
  if (!loaded) return;
  ensemble->start_us = ensemble->end_us = ensemble->stepped_us = now_us;
  ensemble->flags = PLAYING;
  schedule(ensemble);
}

void songlib_ensemble_stop(songlib_ensemble* ensemble) {
  uint8_t i;
  if (!(ensemble->flags & PLAYING)) return;
  ensemble->flags = 0;
  for (i = 0; i < ensemble->count; ++i) {
    if (ensemble->voices[i].flags & SOUNDING) {
      ensemble->voices[i].flags = 0;
      sound(ensemble, i, 0);
    }
  }
}

uint8_t songlib_ensemble_playing(const songlib_ensemble* ensemble) {
  return ensemble->flags & PLAYING;
}

uint32_t songlib_ensemble_next_us(const songlib_ensemble* ensemble) {
  return (ensemble->flags & STEPS) ? ensemble->stepped_us : ensemble->due_us;
}

/* The voices due with the soonest, whose time has come: each sends its note (unless it is
   over already: a late update skips it) or at its end silence, one after the other with as
   little as can be between them, so that notes that start together come out together; what
   comes after waits till all are sent. A voice due later, which a late update would find due
   too, is due with the soonest of the next update. */
SONGLIB_NOINLINE static void play_due(songlib_ensemble* ensemble, uint32_t now_us) {
  uint8_t i;
  uint16_t sends = ensemble->due_voices, bit;
  uint32_t late = now_us - ensemble->due_us;
  songlib_ensemble_voice* voice;
  for (i = 0, bit = 1, voice = ensemble->voices; bit <= sends;
       ++i, ++voice, bit = (uint16_t)(bit << 1)) {
    if (!(sends & bit)) continue;
    if (voice->flags & AT_END) {
      sound(ensemble, i, 0);
    } else if (late < SHORTEST_NOTE_US || late < voice->next.length_us) {
      sound(ensemble, i, voice->next.frequency_chz);
    }
  }
  for (i = 0, bit = 1, voice = ensemble->voices; bit <= sends;
       ++i, ++voice, bit = (uint16_t)(bit << 1)) {
    if (!(sends & bit)) continue;
    if (voice->flags & AT_END) {
      voice->flags = 0;
      ensemble->end_us = voice->due_us;
    } else {
      voice->flags = (uint8_t)((voice->flags & ~HAS_NEXT) | READ_PENDING);
    }
  }
}

/* One step of reading, for the first voice that has one. */
SONGLIB_NOINLINE static void step(songlib_ensemble* ensemble) {
  uint8_t i, steps = 0;
  songlib_ensemble_voice* voice;
  for (i = 0, voice = ensemble->voices; i < ensemble->count; ++i, ++voice) {
    if (steps) {
      steps |= voice->flags & PENDING;
    } else if (voice->flags & READ_PENDING) {
      read_step(ensemble, i, voice);
      steps = 1 | (voice->flags & PENDING);
    } else if (voice->flags & TIME_PENDING) {
      time_step(ensemble, i, voice);
      steps = 1;
    }
  }
  if (!(steps & PENDING)) ensemble->flags &= (uint8_t)~STEPS;
}

/* An update either plays what is due or does one step of reading; one with nothing to do
   costs a comparison. */
void songlib_ensemble_update(songlib_ensemble* ensemble, uint32_t now_us) {
  uint8_t flags = ensemble->flags;
  if ((flags & HAS_DUE) && has_come(now_us, ensemble->due_us)) {
    play_due(ensemble, now_us);
    schedule(ensemble);
  } else if (flags & STEPS) {
    step(ensemble);
  } else {
    return;
  }
  ensemble->stepped_us = now_us;
}
