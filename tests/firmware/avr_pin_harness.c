/* avr_pin_harness: runs a firmware that plays songs on a simulated ATmega328P at 16 MHz and
   checks what it played against the note listings of the songs, as `songlib render --notes`
   prints them (START LENGTH FREQUENCY: milliseconds, milliseconds, hertz).

   usage: avr_pin_harness [--unmarked] [--label NAME] [--serial FILE] FIRMWARE LISTING...

   The firmware plays the songs in the listings' order on pin 9 (PB1) and holds pin 13 (PB5)
   high while each song plays; a song's time starts at that pin's rising edge. Every edge of
   pin 9 is recorded with its cycle and decoded into notes (tone_decoder.h): by the marks of
   the player's Timer1 back end, with the targets below; or, with --unmarked, for a back end
   without marks (Arduino's tone()), by periods and gaps, measured only. What the firmware
   sends over the serial port goes to FILE.

   Targets: every note present, in order, tones and pauses alike; the pitch of every note of
   octaves 4 to 7 within 1 cent of the equal-tempered frequency; the start of every note
   within 50 us of its start in the listing; no edge inside a pause. A firmware that holds
   pin 8 (PB0) high while the player updates gets the cost of each update printed, in cycles.
   Exit status: 0 when all are met (or measured), 1 when one is missed, 2 when the run could
   not be made. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "avr_pin_recorder.h"
#include "listing_file.h"
#include "tone_decoder.h"

#define TONE_BIT 1
#define SONG_BIT 5
#define UPDATE_BIT 0
/* What an update may cost, printed beside what it did: 50 us at the worst, 10 us in the
   median. */
#define UPDATE_WORST_CYCLES 800u
#define UPDATE_MEDIAN_CYCLES 160u
/* The marks of the Timer1 back end are two cycles long. */
#define MARK_CYCLES 4
#define MAX_SECONDS 300
#define MAX_START_ERROR_US 50.0
#define MAX_CENTS 1.0
/* How far from its start in the listing a note is looked for without marks. */
#define UNMARKED_REACH_US 30000.0

/* The worst of a run, and where. */
typedef struct {
  double start_error_us; /* largest in size */
  size_t start_song, start_note;
  double cents; /* octaves 4 to 7 */
  size_t cents_song, cents_note;
  double cents_any; /* any octave */
  size_t notes, found, pauses, loud_pauses;
  int in_order;
} Summary;

static void note_pitch(Summary* summary, size_t song, size_t index, double measured, double listed,
                       double* song_worst) {
  int octave;
  double cents;
  if (measured <= 0) {
    cents = INFINITY;
    octave = 4;
  } else {
    cents = cents_off(measured, equal_tempered(listed, &octave));
  }
  if (cents > summary->cents_any) summary->cents_any = cents;
  if (octave < 4 || octave > 7) return;
  if (cents > *song_worst) *song_worst = cents;
  if (cents > summary->cents) {
    summary->cents = cents;
    summary->cents_song = song;
    summary->cents_note = index;
  }
}

static void note_start(Summary* summary, size_t song, size_t index, double error_us,
                       double* song_worst) {
  if (fabs(error_us) > fabs(*song_worst)) *song_worst = error_us;
  if (fabs(error_us) > fabs(summary->start_error_us)) {
    summary->start_error_us = error_us;
    summary->start_song = song;
    summary->start_note = index;
  }
}

static double us_since(uint64_t cycle, uint64_t start) {
  return ((double)cycle - (double)start) * 1e6 / AVR_CPU_HZ;
}

/* By the marks: note i of the listing is decoded note i; one more, the silence at the end. */
static void compare_marked(const Listing* listing, const DecodedNotes* decoded, uint64_t start,
                           size_t song, Summary* summary) {
  double worst_start = 0, worst_cents = 0, first_error = 0, last_error = 0;
  size_t i, found = 0;
  int in_order = decoded->count == listing->count + 1 && decoded->unmarked_edges == 0;
  for (i = 0; i < listing->count && i < decoded->count; ++i) {
    const ListedNote* want = &listing->notes[i];
    const DecodedNote* got = &decoded->notes[i];
    double error = us_since(got->start, start) - want->start_us;
    if ((want->frequency > 0) != (got->tone != 0)) {
      in_order = 0;
      continue;
    }
    ++found;
    note_start(summary, song, i, error, &worst_start);
    if (i == 0) first_error = error;
    last_error = error;
    if (want->frequency > 0) {
      note_pitch(summary, song, i, got->frequency, want->frequency, &worst_cents);
    } else {
      ++summary->pauses;
      if (got->stray_edges > 0) ++summary->loud_pauses;
    }
  }
  summary->notes += listing->count;
  summary->found += found;
  if (!in_order) summary->in_order = 0;
  printf(
      "song %zu: %zu of %zu notes%s; start error: worst %+.1f us, first %+.1f us, last %+.1f us;"
      " pitch: worst %.3f cents\n",
      song, found, listing->count, in_order ? ", in order" : ", NOT in order", worst_start,
      first_error, last_error, worst_cents);
}

/* Without marks: each tone of the listing is looked for near its start, in order. */
static void compare_unmarked(const Listing* listing, const DecodedNotes* decoded, uint64_t start,
                             const PinTrace* trace, size_t song, Summary* summary) {
  double worst_start = 0, worst_cents = 0;
  size_t i, next = 0, tones = 0, found = 0;
  for (i = 0; i < listing->count; ++i) {
    const ListedNote* want = &listing->notes[i];
    size_t j, best = decoded->count;
    double best_distance = UNMARKED_REACH_US;
    if (want->frequency <= 0) {
      /* A pause: no edge between its start and its end, a millisecond in from each. */
      uint64_t from = start + (uint64_t)((want->start_us + 1000) * AVR_CPU_HZ / 1e6);
      uint64_t to =
          start + (uint64_t)((want->start_us + want->length_us - 1000) * AVR_CPU_HZ / 1e6);
      size_t e, loud = 0;
      for (e = 0; e < trace->count; ++e) {
        if (trace->edges[e].cycle > from && trace->edges[e].cycle < to) loud = 1;
      }
      ++summary->pauses;
      summary->loud_pauses += loud;
      continue;
    }
    ++tones;
    for (j = next; j < decoded->count; ++j) {
      double distance = fabs(us_since(decoded->notes[j].start, start) - want->start_us);
      if (!decoded->notes[j].tone || decoded->notes[j].frequency <= 0) continue;
      if (cents_off(decoded->notes[j].frequency, want->frequency) > 100) continue;
      if (distance < best_distance) {
        best_distance = distance;
        best = j;
      }
    }
    if (best == decoded->count) continue; /* merged with the note before, or missing */
    ++found;
    next = best + 1;
    note_start(summary, song, i, us_since(decoded->notes[best].start, start) - want->start_us,
               &worst_start);
    note_pitch(summary, song, i, decoded->notes[best].frequency, want->frequency, &worst_cents);
  }
  summary->notes += tones;
  summary->found += found;
  printf(
      "song %zu: %zu of %zu tones told apart; start error: worst %+.1f us; pitch: worst %.2f"
      " cents\n",
      song, found, tones, worst_start, worst_cents);
}

static int compare_cycles(const void* a, const void* b) {
  uint64_t x = *(const uint64_t*)a, y = *(const uint64_t*)b;
  return x < y ? -1 : x > y;
}

/* The median and the worst of `count` cycle counts, sorted in place, as a phrase. */
static void cost_phrase(uint64_t* cycles, size_t count, char* out, size_t size) {
  qsort(cycles, count, sizeof *cycles, compare_cycles);
  snprintf(out, size, "median %llu cycles (%.1f us), worst %llu (%.1f us)",
           (unsigned long long)cycles[count / 2], cycles[count / 2] * 1e6 / AVR_CPU_HZ,
           (unsigned long long)cycles[count - 1], cycles[count - 1] * 1e6 / AVR_CPU_HZ);
}

/* What each update cost, where the firmware holds the update pin high while it runs: every
   call, and those that started a tone or a silence (a mark of the Timer1 back end inside).
   Printed, not judged. */
static void report_updates(const char* label, const AvrRecording* recording) {
  const PinTrace* update = &recording->update;
  uint64_t* all = malloc((update->count / 2 + 1) * sizeof *all);
  uint64_t* played = malloc((update->count / 2 + 1) * sizeof *played);
  size_t calls = 0, plays = 0, i, tone = 0;
  char phrase[128];
  if (all == NULL || played == NULL) abort();
  for (i = 0; i + 1 < update->count; i += 2) {
    uint64_t rise = update->edges[i].cycle, fall = update->edges[i + 1].cycle;
    if (update->edges[i].level != 1) {
      --i; /* out of step: take the next edge as a rise */
      continue;
    }
    all[calls++] = fall - rise;
    /* A mark, the two edges a few cycles apart that start each tone and silence. */
    while (tone + 1 < recording->tone.count && recording->tone.edges[tone].cycle < rise) ++tone;
    for (; tone + 1 < recording->tone.count && recording->tone.edges[tone].cycle <= fall; ++tone) {
      if (recording->tone.edges[tone + 1].cycle - recording->tone.edges[tone].cycle <=
          MARK_CYCLES) {
        played[plays++] = fall - rise;
        break;
      }
    }
  }
  if (calls > 0) {
    cost_phrase(all, calls, phrase, sizeof phrase);
    printf("%s: %zu updates, %s (targets: worst %u cycles, %s; median %u, %s)", label, calls,
           phrase, UPDATE_WORST_CYCLES, all[calls - 1] <= UPDATE_WORST_CYCLES ? "MET" : "MISSED",
           UPDATE_MEDIAN_CYCLES, all[calls / 2] <= UPDATE_MEDIAN_CYCLES ? "MET" : "MISSED");
    if (plays > 0) {
      cost_phrase(played, plays, phrase, sizeof phrase);
      printf("; the %zu that started a tone or a silence: %s", plays, phrase);
    }
    printf("\n");
  }
  free(all);
  free(played);
}

static int write_serial(const char* path, const AvrRecording* recording) {
  FILE* file = fopen(path, "wb");
  if (file == NULL) return -1;
  if (fwrite(recording->serial, 1, recording->serial_length, file) != recording->serial_length) {
    fclose(file);
    return -1;
  }
  return fclose(file);
}

int main(int argc, char** argv) {
  int unmarked = 0, arg = 1;
  const char* label = "the firmware";
  const char* serial_path = NULL;
  AvrRecording recording;
  Summary summary;
  char error[512];
  size_t song, listings;
  while (arg < argc && argv[arg][0] == '-') {
    if (strcmp(argv[arg], "--unmarked") == 0) {
      unmarked = 1;
      ++arg;
    } else if (strcmp(argv[arg], "--label") == 0 && arg + 1 < argc) {
      label = argv[arg + 1];
      arg += 2;
    } else if (strcmp(argv[arg], "--serial") == 0 && arg + 1 < argc) {
      serial_path = argv[arg + 1];
      arg += 2;
    } else {
      break;
    }
  }
  if (argc - arg < 2) {
    fprintf(stderr,
            "usage: avr_pin_harness [--unmarked] [--label NAME] [--serial FILE] FIRMWARE "
            "LISTING...\n");
    return 2;
  }
  if (avr_record(argv[arg], TONE_BIT, SONG_BIT, UPDATE_BIT, (uint64_t)MAX_SECONDS * AVR_CPU_HZ,
                 &recording, error, sizeof error) != 0) {
    fprintf(stderr, "avr_pin_harness: %s\n", error);
    return 2;
  }
  listings = (size_t)(argc - arg - 1);
  printf("%s: ran %.2f s of a 16 MHz ATmega328P in %.2f s%s\n", label,
         (double)recording.cycles / AVR_CPU_HZ, recording.seconds,
         recording.ended ? "" : ", and it did not end");
  if (serial_path != NULL && write_serial(serial_path, &recording) != 0) {
    fprintf(stderr, "avr_pin_harness: %s: %s\n", serial_path, strerror(errno));
    return 2;
  }
  if (recording.song.count != 2 * listings) {
    fprintf(stderr, "avr_pin_harness: %s: pin 13 marked %zu songs, not %zu\n", argv[arg],
            recording.song.count / 2, listings);
    return 1;
  }
  memset(&summary, 0, sizeof summary);
  summary.in_order = 1;
  for (song = 0; song < listings; ++song) {
    Listing listing;
    uint64_t start = recording.song.edges[2 * song].cycle;
    uint64_t end = recording.song.edges[2 * song + 1].cycle;
    DecodedNotes decoded;
    const char* path = argv[arg + 1 + song];
    if (read_listing(path, &listing) != 0) {
      fprintf(stderr, "avr_pin_harness: %s: not a note listing\n", path);
      return 2;
    }
    if (unmarked) {
      decoded = decode_unmarked(&recording.tone, start, end, AVR_CPU_HZ);
      compare_unmarked(&listing, &decoded, start, &recording.tone, song + 1, &summary);
    } else {
      decoded = decode_marked(&recording.tone, start, end, AVR_CPU_HZ);
      compare_marked(&listing, &decoded, start, song + 1, &summary);
    }
    decoded_notes_free(&decoded);
    free(listing.notes);
  }
  printf(
      "%s: %zu of %zu %s; worst pitch error %.3f cents in octaves 4 to 7 (song %zu, note %zu)"
      ", %.3f in any; worst start error %+.1f us (song %zu, note %zu); %zu of %zu pauses"
      " silent\n",
      label, summary.found, summary.notes, unmarked ? "tones told apart" : "notes present",
      summary.cents, summary.cents_song, summary.cents_note + 1, summary.cents_any,
      summary.start_error_us, summary.start_song, summary.start_note + 1,
      summary.pauses - summary.loud_pauses, summary.pauses);
  report_updates(label, &recording);
  avr_recording_free(&recording);
  if (unmarked) return 0;
  if (summary.found != summary.notes || !summary.in_order || summary.loud_pauses > 0 ||
      summary.cents >= MAX_CENTS || fabs(summary.start_error_us) > MAX_START_ERROR_US) {
    printf(
        "%s: a target is missed: every note in order, under %.0f cent, within %.0f us,"
        " pauses silent\n",
        label, MAX_CENTS, MAX_START_ERROR_US);
    return 1;
  }
  printf("%s: every target met\n", label);
  return 0;
}
