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
#define LOADED 1    /* loaded and not yet played */
#define SOUNDING 2  /* playing: notes, or its end, to come */
#define AT_END 4    /* what is due is the voice's end, where its notes timed end */
#define TIME_DUE 8  /* the note played is to be timed: at once */
#define READ_DUE 16 /* the note after the one played is to be read: at once */
#define STEP_DUE (TIME_DUE | READ_DUE)

/* The ensemble's flags. */
#define PLAYING 1
#define HAS_DUE 2 /* due_us is when the soonest voice is due, due_voices those due then */
#define STEPS 4   /* a voice has a step of reading to do */

/* An update this late may find the note due over already: the shortest note (a 32nd at
   b=900) lasts 8333 us. */
#define LATE_US 8192u
#define SILENCE SONGLIB_PITCH(SONGLIB_PAUSE, 0)
#define READ_AT_ONCE_US 0x40000000UL

/* Whether `at` has come at `now`, on a clock that wraps: differences of up to 2^31 us (35
   minutes) either way read right. */
static uint8_t has_come(uint32_t now, uint32_t at) { return (int32_t)(now - at) >= 0; }

static void sound(const songlib_ensemble* ensemble, uint8_t voice, uint8_t pitch, uint8_t ahead) {
  ensemble->output.tone(ensemble->output.context, voice, pitch, ahead);
}

/* When what a voice has read is due, its note or its end: the core's time, once the note
   played is timed. */
static uint32_t due(const songlib_ensemble_voice* voice) {
  return (uint32_t)songlib_notation_time_us(&voice->notation);
}

void songlib_ensemble_init(songlib_ensemble* ensemble, songlib_ensemble_voice* voices,
                           uint8_t count, const songlib_voice_output* output) {
  uint8_t i;
  ensemble->flags = 0;
  ensemble->status = SONGLIB_ENSEMBLE_OK;
  ensemble->failed_voice = 0;
  ensemble->count = count < SONGLIB_ENSEMBLE_MAX_VOICES ? count : SONGLIB_ENSEMBLE_MAX_VOICES;
  ensemble->due_voices = 0;
  ensemble->due_us = 0;
  ensemble->voices = voices;
  ensemble->output = *output;
  for (i = 0; i < ensemble->count; ++i) voices[i].flags = 0;
}

static songlib_ensemble_status fail(songlib_ensemble* ensemble, uint8_t voice,
                                    songlib_ensemble_status status) {
  ensemble->status = (uint8_t)status;
  ensemble->failed_voice = voice;
  return status;
}

/* Why a voice's text stopped: a read error, or a text that breaks the notation. */
static songlib_ensemble_status failure_of(const songlib_ensemble_voice* voice) {
  return (songlib_notation_failure(&voice->notation) & SONGLIB_NOTATION_READ_ERROR_FLAG)
             ? SONGLIB_ENSEMBLE_ERROR_READ
             : SONGLIB_ENSEMBLE_ERROR_NOTATION;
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

/* Reads the note after the one played, one call of the core's reading, and tells the back
   end. A note is trusted only with what follows it: without one, or after an error, the voice
   ends where the notes timed end. */
static void read_step(songlib_ensemble* ensemble, uint8_t index, songlib_ensemble_voice* voice) {
  const uint8_t step = (uint8_t)songlib_notation_read(&voice->notation, &voice->next);
  if (step == SONGLIB_NOTATION_MORE) return; /* read on in the next update */
  voice->flags &= (uint8_t)~READ_DUE;
  if (step == SONGLIB_NOTATION_NOTE) {
    sound(ensemble, index, voice->next.pitch, 1);
  } else {
    /* A text that was sound when it was loaded and fails now could not be read, or was
       changed. */
    if (step == SONGLIB_NOTATION_FAILED) fail(ensemble, index, failure_of(voice));
    voice->flags |= AT_END;
  }
  due_at(ensemble, index, due(voice));
}

/* Stops a song that plays, silencing its voices, and makes `voice` (if any) ready to load. */
static songlib_ensemble_voice* voice_to_load(songlib_ensemble* ensemble, uint8_t voice) {
  songlib_ensemble_stop(ensemble);
  if (voice >= ensemble->count) {
    fail(ensemble, voice, SONGLIB_ENSEMBLE_ERROR_VOICE);
    return NULL;
  }
  ensemble->voices[voice].flags = 0;
  return &ensemble->voices[voice];
}

/* Reads the next note whole, however many calls it takes. */
static uint8_t read_through(songlib_ensemble_voice* voice) {
  uint8_t step;
  while ((step = (uint8_t)songlib_notation_read(&voice->notation, &voice->next)) ==
         SONGLIB_NOTATION_MORE) {
  }
  return step;
}

/* Reads the whole text that a begin started once, every note to its end, and then its first
   note again, which the back end is told: the voice is loaded. */
static songlib_ensemble_status finish_load(songlib_ensemble* ensemble, uint8_t index,
                                           songlib_ensemble_voice* voice) {
  while (read_through(voice) == SONGLIB_NOTATION_NOTE) {
  }
  if (!songlib_notation_failure(&voice->notation)) {
    songlib_notation_restart(&voice->notation);
    if (read_through(voice) == SONGLIB_NOTATION_NOTE) {
      voice->flags = LOADED;
      sound(ensemble, index, voice->next.pitch, 1);
      ensemble->status = SONGLIB_ENSEMBLE_OK;
      return SONGLIB_ENSEMBLE_OK;
    }
  }
  return fail(ensemble, index, failure_of(voice));
}

songlib_ensemble_status songlib_ensemble_load(songlib_ensemble* ensemble, uint8_t voice,
                                              const songlib* lib, const songlib_song* song) {
  songlib_ensemble_voice* loading = voice_to_load(ensemble, voice);
  if (loading == NULL) return SONGLIB_ENSEMBLE_ERROR_VOICE;
  if (lib->bytes != NULL) {
    songlib_notation_begin_bytes(&loading->notation, lib->bytes + song->offset, song->length,
                                 lib->in_progmem);
  } else {
    songlib_song_source_init(&loading->source, lib, song);
    songlib_notation_begin(&loading->notation, songlib_song_source_next, &loading->source);
  }
  return finish_load(ensemble, voice, loading);
}

songlib_ensemble_status songlib_ensemble_load_progmem(songlib_ensemble* ensemble, uint8_t voice,
                                                      const char* text) {
  songlib_ensemble_voice* loading = voice_to_load(ensemble, voice);
  if (loading == NULL) return SONGLIB_ENSEMBLE_ERROR_VOICE;
  songlib_notation_begin_bytes(&loading->notation, text, SONGLIB_NOTATION_NONE, 1);
  return finish_load(ensemble, voice, loading);
}

songlib_ensemble_status songlib_ensemble_load_text(songlib_ensemble* ensemble, uint8_t voice,
                                                   songlib_byte_at_fn byte_at, void* context) {
  songlib_ensemble_voice* loading = voice_to_load(ensemble, voice);
  if (loading == NULL) return SONGLIB_ENSEMBLE_ERROR_VOICE;
  songlib_notation_begin(&loading->notation, byte_at, context);
  return finish_load(ensemble, voice, loading);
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

/* What comes next, once the voices due have been played: the soonest voice due, and whether a
   voice has a step of reading to do; 1 when no voice is left, the song over at due_us. */
static uint8_t schedule(songlib_ensemble* ensemble) {
  uint8_t i, flags = 0;
  songlib_ensemble_voice* voice;
  ensemble->flags &= (uint8_t) ~(HAS_DUE | STEPS);
  for (i = 0, voice = ensemble->voices; i < ensemble->count; ++i, ++voice) {
    flags |= voice->flags;
    if ((voice->flags & (SOUNDING | STEP_DUE)) == SOUNDING) due_at(ensemble, i, due(voice));
  }
  if (!(flags & SOUNDING)) {
    ensemble->flags = 0;
    return 1;
  }
  if (flags & STEP_DUE) ensemble->flags |= STEPS;
  return 0;
}

void songlib_ensemble_play(songlib_ensemble* ensemble, uint32_t now_us) {
  uint8_t i, loaded = 0;
  if (ensemble->flags & PLAYING) return;
  for (i = 0; i < ensemble->count; ++i) {
    songlib_ensemble_voice* voice = &ensemble->voices[i];
    if (voice->flags & LOADED) {
      voice->flags = SOUNDING;
      /* Every voice's time moves onto the caller's clock from the same instant. */
      voice->notation.elapsed_us += now_us;
      loaded = 1;
    }
  }
  if (!loaded) return;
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
      sound(ensemble, i, SILENCE, 0);
    }
  }
}

uint8_t songlib_ensemble_playing(const songlib_ensemble* ensemble) {
  return ensemble->flags & PLAYING;
}

uint32_t songlib_ensemble_next_us(const songlib_ensemble* ensemble) {
  /* A time long past, while a step of reading is due at once. */
  return (ensemble->flags & STEPS) ? ensemble->due_us - READ_AT_ONCE_US : ensemble->due_us;
}

/* The tones of the voices due with the soonest, whose time has come, on time: each its note
   or, at its end, silence, one after the other with as little as can be between them, so that
   notes that start together come out together. */
SONGLIB_NOINLINE static void send_due(const songlib_ensemble* ensemble) {
  const songlib_ensemble_voice* voice = ensemble->voices;
  uint16_t sends = ensemble->due_voices;
  uint8_t i = 0;
  do {
    if (sends & 1) {
      ensemble->output.tone(ensemble->output.context, i,
                            (voice->flags & AT_END) ? SILENCE : voice->next.pitch, 0);
    }
    ++i;
    ++voice;
  } while ((sends >>= 1) != 0);
}

/* Once the tones are out: each voice due at its end stops, and each note due is to be timed
   (its length: when the next is due) and the next read, one step at a time in the updates
   that follow. A late update (`late` set) sends the tones here, and times each note at once:
   silence at an end, and a note unless it is over already, which is skipped. A voice due
   later, which a late update would find due too, is due with the soonest of the next update. */
SONGLIB_NOINLINE static void after_sending(songlib_ensemble* ensemble, uint32_t now_us,
                                           uint8_t late) {
  uint8_t i;
  uint16_t sends = ensemble->due_voices, bit;
  songlib_ensemble_voice* voice;
  for (i = 0, bit = 1, voice = ensemble->voices; bit <= sends;
       ++i, ++voice, bit = (uint16_t)(bit << 1)) {
    if (!(sends & bit)) continue;
    if (voice->flags & AT_END) {
      if (late) sound(ensemble, i, SILENCE, 0);
      voice->flags = 0;
    } else if (late) {
      songlib_notation_time(&voice->notation, voice->next.length);
      if (!has_come(now_us, due(voice))) sound(ensemble, i, voice->next.pitch, 0);
      voice->flags |= READ_DUE;
    } else {
      voice->flags |= TIME_DUE;
    }
  }
}

/* One step for the first voice that has one: timing the note it played, or a call of reading
   the next; STEPS stays while a voice has one. */
SONGLIB_NOINLINE static void step(songlib_ensemble* ensemble) {
  uint8_t i, stepped = 0;
  songlib_ensemble_voice* voice;
  for (i = 0, voice = ensemble->voices; i < ensemble->count; ++i, ++voice) {
    const uint8_t flags = voice->flags;
    if (!(flags & STEP_DUE)) continue;
    if (stepped) return; /* another voice steps next */
    if (flags & TIME_DUE) {
      songlib_notation_time(&voice->notation, voice->next.length);
      voice->flags = (uint8_t)((flags & ~TIME_DUE) | READ_DUE);
      return;
    }
    read_step(ensemble, i, voice);
    if (voice->flags & READ_DUE) return; /* this one reads on */
    stepped = 1;
  }
  ensemble->flags &= (uint8_t)~STEPS;
}

/* An update either plays what is due or does one step of reading; one with nothing to do
   costs a comparison. */
uint8_t songlib_ensemble_update(songlib_ensemble* ensemble, uint32_t now_us) {
  const uint8_t flags = ensemble->flags;
  if ((flags & HAS_DUE) && has_come(now_us, ensemble->due_us)) {
    const uint8_t late = (uint32_t)(now_us - ensemble->due_us) >= LATE_US;
    if (!late) send_due(ensemble);
    after_sending(ensemble, now_us, late);
    return schedule(ensemble);
  }
  if (flags & STEPS) step(ensemble);
  return 0;
}
