/* avr_voices_harness: runs a firmware that plays songs of several voices on a simulated
   ATmega328P at 16 MHz and checks each voice against its note listing, as `songlib render
   --notes` prints it for that voice's slot (START LENGTH FREQUENCY: milliseconds,
   milliseconds, hertz).

   usage: avr_voices_harness [--label NAME] [--serial FILE] [--limit VOICE=C4,C5,C6,C7]
                             [--cpu-limit PERCENT] FIRMWARE SONG...

   A SONG is the listings of its voices, separated by commas. The firmware plays the songs in
   that order, voice 1 on pin 9 (PB1), voice 2 on pin 10 (PB2) and voice 3 on pin 11 (PB3),
   and holds pin 13 (PB5) high while each song plays; a song's time starts at that pin's
   rising edge. Every edge of every pin is recorded with its cycle, and each voice's pin is
   decoded into notes by the marks its back end leaves (tone_decoder.h).

   Targets: in every voice every note present, in order, tones and pauses alike; the pitch of
   every note of octaves 4 to 7 within 1 cent of the equal-tempered frequency, or, for a voice
   given --limit, within the limit of its note's octave; every start within 50 us of its start
   in the listing; notes that start together in two voices within 50 us of each other; no edge
   inside a pause, nor on a voice's pin in a song without that voice. With --cpu-limit, Timer1's
   compare interrupts (the two voices' back end) take at most that share of each song's
   cycles. Printed beside: the drift (each voice's last start error less its first, and the
   same of notes that start together), what each compare interrupt costs, how much of the time
   the CPU was awake, and what each update of the player cost (pin 8, PB0, high while it
   runs), the interrupts inside it left out. Exit status: 0 when all are met, 1 when one is
   missed, 2 when the run could not be made. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "avr_pin_recorder.h"
#include "listing_file.h"
#include "tone_decoder.h"

#define SONG_BIT 5
#define UPDATE_BIT 0
#define VOICES 3
static const int TONE_BITS[VOICES] = {1, 2, 3};
static const int ARDUINO_PINS[VOICES] = {9, 10, 11};
/* Timer1's compare interrupts on the ATmega328P: TIMER1_COMPA_vect and TIMER1_COMPB_vect. */
#define TIMER1_COMPA_VECTOR 11
#define TIMER1_COMPB_VECTOR 12
#define TIMER0_COMPA_VECTOR 14
#define TIMER0_OVF_VECTOR 16
/* An interrupt's span in simavr runs from its vector's first instruction to its reti: the
   chip spends 4 cycles more before (the call) and 4 on the reti, which the simulator does
   not count in the span. */
#define CALL_AND_RETURN_CYCLES 8
#define MAX_SECONDS 300
#define MAX_START_ERROR_US 50.0
#define MAX_APART_US 50.0
#define MAX_CENTS 1.0
#define MAX_SONGS 64
/* Listed starts this close are the same start: the listing gives microseconds. */
#define SAME_START_US 0.5

/* Where a worst figure was: song, voice and note, from 1. */
typedef struct {
  double value;
  size_t song, voice, note;
} Worst;

typedef struct {
  double limits[VOICES][4];      /* cents, octaves 4 to 7 */
  double cents[VOICES][9];       /* the worst of each octave */
  Worst start, apart, cents_any; /* start error, notes together, pitch past its limit */
  double drift, apart_drift;     /* the largest in size */
  size_t notes, found, pauses, loud_pauses, together, stray_pins;
  int in_order, pitch_missed;
  double cpu_worst; /* Timer1's interrupts, share of a song's cycles */
  size_t cpu_song;
  uint64_t* interrupt_cycles; /* every compare interrupt's */
  size_t interrupts;
} Summary;

static double us_since(uint64_t cycle, uint64_t start) {
  return ((double)cycle - (double)start) * 1e6 / AVR_CPU_HZ;
}

static void keep_worst(Worst* worst, double value, size_t song, size_t voice, size_t note) {
  if (fabs(value) > fabs(worst->value)) {
    worst->value = value;
    worst->song = song;
    worst->voice = voice;
    worst->note = note;
  }
}

/* One voice of a song, by the marks: note i of the listing is decoded note i; one more, the
   silence after the voice's end. */
static void compare_voice(const Listing* listing, const DecodedNotes* decoded, uint64_t start,
                          size_t song, size_t voice, Summary* summary) {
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
    if (fabs(error) > fabs(worst_start)) worst_start = error;
    keep_worst(&summary->start, error, song, voice + 1, i + 1);
    if (found == 1) first_error = error;
    last_error = error;
    if (want->frequency > 0) {
      int octave;
      double wanted = equal_tempered(want->frequency, &octave);
      double cents = got->frequency > 0 ? 1200.0 * fabs(log2(got->frequency / wanted)) : INFINITY;
      if (octave >= 4 && octave <= 8 && cents > summary->cents[voice][octave]) {
        summary->cents[voice][octave] = cents;
      }
      if (cents > worst_cents) worst_cents = cents;
      if (octave >= 4 && octave <= 7 && cents >= summary->limits[voice][octave - 4]) {
        summary->pitch_missed = 1;
        keep_worst(&summary->cents_any, cents, song, voice + 1, i + 1);
      }
    } else {
      ++summary->pauses;
      if (got->stray_edges > 0) ++summary->loud_pauses;
    }
  }
  if (fabs(last_error - first_error) > fabs(summary->drift))
    summary->drift = last_error - first_error;
  summary->notes += listing->count;
  summary->found += found;
  if (!in_order) summary->in_order = 0;
  printf(
      "song %zu, voice %zu (pin %d): %zu of %zu notes%s; start error: worst %+.1f us, first"
      " %+.1f us, last %+.1f us; pitch: worst %.3f cents\n",
      song, voice + 1, ARDUINO_PINS[voice], found, listing->count,
      in_order ? ", in order" : ", NOT in order", worst_start, first_error, last_error,
      worst_cents);
}

/* Notes that start together in two voices: how far apart they came, at every such note. */
static void compare_together(const Listing* listings, const DecodedNotes* decoded, size_t voices,
                             size_t song, Summary* summary) {
  size_t a, b, pairs = 0;
  double worst = 0, first = 0, last = 0;
  for (a = 0; a < voices; ++a) {
    for (b = a + 1; b < voices; ++b) {
      size_t i = 0, j = 0;
      while (i < listings[a].count && j < listings[b].count) {
        double at = listings[a].notes[i].start_us, bt = listings[b].notes[j].start_us;
        if (fabs(at - bt) < SAME_START_US) {
          if (i < decoded[a].count && j < decoded[b].count) {
            double apart = us_since(decoded[a].notes[i].start, decoded[b].notes[j].start);
            if (pairs == 0) first = apart;
            last = apart;
            ++pairs;
            if (fabs(apart) > fabs(worst)) worst = apart;
            keep_worst(&summary->apart, apart, song, b + 1, j + 1);
          }
          ++i;
          ++j;
        } else if (at < bt) {
          ++i;
        } else {
          ++j;
        }
      }
    }
  }
  summary->together += pairs;
  if (pairs > 0 && fabs(last - first) > fabs(summary->apart_drift)) {
    summary->apart_drift = last - first;
  }
  if (pairs > 0) {
    printf(
        "song %zu: %zu notes start together in two voices: worst %+.1f us apart, first %+.1f us,"
        " last %+.1f us\n",
        song, pairs, worst, first, last);
  }
}

static int compare_cycles(const void* a, const void* b) {
  uint64_t x = *(const uint64_t*)a, y = *(const uint64_t*)b;
  return x < y ? -1 : x > y;
}

/* The cycles of `trace`'s level 1 inside [from, to]. */
static uint64_t high_cycles(const PinTrace* trace, uint64_t from, uint64_t to) {
  uint64_t total = 0, since = from;
  int level = 0;
  size_t i;
  for (i = 0; i < trace->count && trace->edges[i].cycle <= to; ++i) {
    uint64_t at = trace->edges[i].cycle < from ? from : trace->edges[i].cycle;
    if (level) total += at - since;
    level = trace->edges[i].level;
    since = at;
  }
  if (level) total += to - since;
  return total;
}

/* Each interrupt's own cycles, the interrupts that came inside it left out, as the chip
   counts them (CALL_AND_RETURN_CYCLES included). */
static uint64_t* own_cycles(const InterruptTrace* interrupts) {
  uint64_t* own = malloc((interrupts->count + 1) * sizeof *own);
  size_t* open = malloc((interrupts->count + 1) * sizeof *open);
  size_t i, depth = 0;
  if (own == NULL || open == NULL) abort();
  for (i = 0; i < interrupts->count; ++i) {
    const InterruptSpan* span = &interrupts->spans[i];
    uint64_t end = span->end != 0 ? span->end : span->start;
    own[i] = end - span->start + CALL_AND_RETURN_CYCLES;
    while (depth > 0 && interrupts->spans[open[depth - 1]].end <= span->start) --depth;
    if (depth > 0) own[open[depth - 1]] -= own[i];
    open[depth++] = i;
  }
  free(open);
  return own;
}

/* Timer1's compare interrupts in the song, and the CPU awake: in which interrupt, or in the
   program's loop. */
static void report_cpu(const AvrPortRecording* recording, const uint64_t* own, uint64_t from,
                       uint64_t to, size_t song, Summary* summary) {
  const InterruptTrace* interrupts = &recording->interrupts;
  uint64_t timer1 = 0, player = 0, clock = 0, other = 0, worst = 0, awake;
  size_t i, calls = 0, all = 0;
  double window = (double)(to - from), share;
  for (i = 0; i < interrupts->count; ++i) {
    const InterruptSpan* span = &interrupts->spans[i];
    if (span->start < from || span->end > to || span->end == 0) continue;
    ++all;
    if (span->vector == TIMER1_COMPA_VECTOR || span->vector == TIMER1_COMPB_VECTOR) {
      timer1 += own[i];
      if (own[i] > worst) worst = own[i];
      summary->interrupt_cycles =
          realloc(summary->interrupt_cycles, (summary->interrupts + 1) * sizeof(uint64_t));
      if (summary->interrupt_cycles == NULL) abort();
      summary->interrupt_cycles[summary->interrupts++] = own[i];
      ++calls;
    } else if (span->vector == TIMER0_COMPA_VECTOR) {
      player += own[i];
    } else if (span->vector == TIMER0_OVF_VECTOR) {
      clock += own[i];
    } else {
      other += own[i];
    }
  }
  share = 100.0 * (double)timer1 / window;
  /* The simulator counts no cycles for an interrupt's call: the chip spends 4 more. */
  awake = high_cycles(&recording->awake, from, to) + 4 * (uint64_t)all;
  if (share > summary->cpu_worst) {
    summary->cpu_worst = share;
    summary->cpu_song = song;
  }
  printf(
      "song %zu: Timer1's compare interrupts: %zu, %.1f cycles each on average, %llu at the"
      " worst: %.2f %% of the cycles; the CPU awake %.2f %%: the player's interrupt %.2f %%,"
      " the clock's %.2f %%, others %.2f %%, the loop %.2f %%\n",
      song, calls, calls ? (double)timer1 / (double)calls : 0.0, (unsigned long long)worst, share,
      100.0 * (double)awake / window, 100.0 * (double)player / window,
      100.0 * (double)clock / window, 100.0 * (double)other / window,
      100.0 * ((double)awake - (double)(timer1 + player + clock + other)) / window);
}

/* What each update cost, from pin 8's rise to its fall, less the interrupts that came inside:
   every call, and those that started a tone or a silence (a mark on a voice's pin inside). */
static void report_updates(const char* label, const AvrPortRecording* recording) {
  const PinTrace* update = &recording->port_b[UPDATE_BIT];
  const InterruptTrace* interrupts = &recording->interrupts;
  uint64_t* all = malloc((update->count / 2 + 1) * sizeof *all);
  uint64_t* played = malloc((update->count / 2 + 1) * sizeof *played);
  size_t calls = 0, plays = 0, i, next_span = 0, next_edge[VOICES] = {0};
  if (all == NULL || played == NULL) abort();
  for (i = 0; i + 1 < update->count; i += 2) {
    uint64_t rise = update->edges[i].cycle, fall = update->edges[i + 1].cycle, inside = 0;
    size_t s, v;
    int marked = 0;
    if (update->edges[i].level != 1) {
      --i; /* out of step: take the next edge as a rise */
      continue;
    }
    while (next_span < interrupts->count && interrupts->spans[next_span].start < rise) ++next_span;
    for (s = next_span; s < interrupts->count && interrupts->spans[s].start < fall; ++s) {
      if (interrupts->spans[s].end != 0 && interrupts->spans[s].end <= fall) {
        inside += interrupts->spans[s].end - interrupts->spans[s].start;
      }
    }
    all[calls++] = fall - rise - inside;
    for (v = 0; v < VOICES; ++v) {
      const PinTrace* tone = &recording->port_b[TONE_BITS[v]];
      size_t* e = &next_edge[v];
      while (*e + 1 < tone->count && tone->edges[*e].cycle < rise) ++*e;
      for (; *e + 1 < tone->count && tone->edges[*e].cycle <= fall; ++*e) {
        if (tone->edges[*e + 1].cycle - tone->edges[*e].cycle <= 16) marked = 1;
      }
    }
    if (marked) played[plays++] = fall - rise - inside;
  }
  if (calls > 0) {
    qsort(all, calls, sizeof *all, compare_cycles);
    printf(
        "%s: %zu updates, the interrupts inside left out: median %llu cycles (%.1f us), worst"
        " %llu (%.1f us)",
        label, calls, (unsigned long long)all[calls / 2], all[calls / 2] * 1e6 / AVR_CPU_HZ,
        (unsigned long long)all[calls - 1], all[calls - 1] * 1e6 / AVR_CPU_HZ);
    if (plays > 0) {
      qsort(played, plays, sizeof *played, compare_cycles);
      printf(
          "; the %zu that started tones or silences: median %llu (%.1f us), worst %llu (%.1f us)",
          plays, (unsigned long long)played[plays / 2], played[plays / 2] * 1e6 / AVR_CPU_HZ,
          (unsigned long long)played[plays - 1], played[plays - 1] * 1e6 / AVR_CPU_HZ);
    }
    printf("\n");
  }
  free(all);
  free(played);
}

/* Edges on a pin that no voice of the song plays. */
static size_t edges_between(const PinTrace* trace, uint64_t from, uint64_t to) {
  size_t i, count = 0;
  for (i = 0; i < trace->count; ++i)
    count += trace->edges[i].cycle > from && trace->edges[i].cycle < to;
  return count;
}

static int write_serial(const char* path, const AvrPortRecording* recording) {
  FILE* file = fopen(path, "wb");
  if (file == NULL) return -1;
  if (fwrite(recording->serial, 1, recording->serial_length, file) != recording->serial_length) {
    fclose(file);
    return -1;
  }
  return fclose(file);
}

/* --limit VOICE=C4,C5,C6,C7 */
static int parse_limit(const char* text, Summary* summary) {
  int voice;
  double c[4];
  if (sscanf(text, "%d=%lf,%lf,%lf,%lf", &voice, &c[0], &c[1], &c[2], &c[3]) != 5 || voice < 1 ||
      voice > VOICES) {
    return -1;
  }
  memcpy(summary->limits[voice - 1], c, sizeof c);
  return 0;
}

/* The listings of SONG, split at its commas, read; returns how many voices, 0 on an error. */
static size_t read_song(char* song, Listing* listings) {
  size_t voices = 0;
  char* path = strtok(song, ",");
  while (path != NULL) {
    if (voices == VOICES || read_listing(path, &listings[voices]) != 0) {
      fprintf(stderr, "avr_voices_harness: %s: not a note listing of a voice\n", path);
      return 0;
    }
    ++voices;
    path = strtok(NULL, ",");
  }
  return voices;
}

int main(int argc, char** argv) {
  const char* label = "the firmware";
  const char* serial_path = NULL;
  double cpu_limit = 0;
  AvrPortRecording recording;
  Summary summary;
  uint64_t* own;
  char error[512];
  size_t song, songs, v;
  int arg = 1, octave, met;
  memset(&summary, 0, sizeof summary);
  summary.in_order = 1;
  for (v = 0; v < VOICES; ++v) {
    for (octave = 0; octave < 4; ++octave) summary.limits[v][octave] = MAX_CENTS;
  }
  while (arg + 1 < argc && argv[arg][0] == '-') {
    if (strcmp(argv[arg], "--label") == 0) {
      label = argv[arg + 1];
    } else if (strcmp(argv[arg], "--serial") == 0) {
      serial_path = argv[arg + 1];
    } else if (strcmp(argv[arg], "--limit") == 0 && parse_limit(argv[arg + 1], &summary) == 0) {
    } else if (strcmp(argv[arg], "--cpu-limit") == 0) {
      cpu_limit = atof(argv[arg + 1]);
    } else {
      break;
    }
    arg += 2;
  }
  if (argc - arg < 2 || argv[arg][0] == '-' || argc - arg - 1 > MAX_SONGS) {
    fprintf(stderr,
            "usage: avr_voices_harness [--label NAME] [--serial FILE] [--limit VOICE=C4,C5,C6,C7]"
            " [--cpu-limit PERCENT] FIRMWARE SONG...\n");
    return 2;
  }
  if (avr_record_port(argv[arg], (uint64_t)MAX_SECONDS * AVR_CPU_HZ, &recording, error,
                      sizeof error) != 0) {
    fprintf(stderr, "avr_voices_harness: %s\n", error);
    return 2;
  }
  songs = (size_t)(argc - arg - 1);
  printf("%s: ran %.2f s of a 16 MHz ATmega328P in %.2f s%s\n", label,
         (double)recording.cycles / AVR_CPU_HZ, recording.seconds,
         recording.ended ? "" : ", and it did not end");
  if (serial_path != NULL && write_serial(serial_path, &recording) != 0) {
    fprintf(stderr, "avr_voices_harness: %s: %s\n", serial_path, strerror(errno));
    return 2;
  }
  if (recording.port_b[SONG_BIT].count != 2 * songs) {
    fprintf(stderr, "avr_voices_harness: %s: pin 13 marked %zu songs, not %zu\n", argv[arg],
            recording.port_b[SONG_BIT].count / 2, songs);
    return 1;
  }
  own = own_cycles(&recording.interrupts);
  for (song = 0; song < songs; ++song) {
    Listing listings[VOICES];
    DecodedNotes decoded[VOICES];
    uint64_t start = recording.port_b[SONG_BIT].edges[2 * song].cycle;
    uint64_t end = recording.port_b[SONG_BIT].edges[2 * song + 1].cycle;
    size_t voices = read_song(argv[arg + 1 + song], listings);
    if (voices == 0) return 2;
    for (v = 0; v < voices; ++v) {
      decoded[v] = decode_marked(&recording.port_b[TONE_BITS[v]], start, end, AVR_CPU_HZ);
      compare_voice(&listings[v], &decoded[v], start, song + 1, v, &summary);
    }
    for (; v < VOICES; ++v) {
      size_t stray = edges_between(&recording.port_b[TONE_BITS[v]], start, end);
      if (stray > 0) {
        printf("song %zu: pin %d, which no voice of it plays, has %zu edges\n", song + 1,
               ARDUINO_PINS[v], stray);
        ++summary.stray_pins;
      }
    }
    compare_together(listings, decoded, voices, song + 1, &summary);
    report_cpu(&recording, own, start, end, song + 1, &summary);
    for (v = 0; v < voices; ++v) {
      decoded_notes_free(&decoded[v]);
      free(listings[v].notes);
    }
  }
  printf(
      "%s: %zu of %zu notes present; worst start error %+.1f us (song %zu, voice %zu, note %zu);"
      " %zu notes started together with another voice's, worst %+.1f us apart (song %zu, voice"
      " %zu, note %zu); drift, last start less first: %+.1f us in a voice, %+.1f us between"
      " voices; %zu of %zu pauses silent\n",
      label, summary.found, summary.notes, summary.start.value, summary.start.song,
      summary.start.voice, summary.start.note, summary.together, summary.apart.value,
      summary.apart.song, summary.apart.voice, summary.apart.note, summary.drift,
      summary.apart_drift, summary.pauses - summary.loud_pauses, summary.pauses);
  for (v = 0; v < VOICES; ++v) {
    printf("%s: pin %d, worst pitch error by octave:", label, ARDUINO_PINS[v]);
    for (octave = 4; octave <= 8; ++octave) {
      printf(" %d: %.4f cents%s", octave, summary.cents[v][octave], octave < 8 ? "," : "");
    }
    printf(" (limit in octaves 4 to 7: %.2f, %.2f, %.2f, %.2f)\n", summary.limits[v][0],
           summary.limits[v][1], summary.limits[v][2], summary.limits[v][3]);
  }
  if (summary.interrupts > 0) {
    qsort(summary.interrupt_cycles, summary.interrupts, sizeof(uint64_t), compare_cycles);
    printf(
        "%s: Timer1's compare interrupt, its call and return included: median %llu cycles, worst"
        " %llu; the most of a song's cycles: %.2f %% (song %zu)%s\n",
        label, (unsigned long long)summary.interrupt_cycles[summary.interrupts / 2],
        (unsigned long long)summary.interrupt_cycles[summary.interrupts - 1], summary.cpu_worst,
        summary.cpu_song,
        cpu_limit > 0 ? (summary.cpu_worst <= cpu_limit ? " (target met)" : " (target MISSED)")
                      : "");
  }
  report_updates(label, &recording);
  free(summary.interrupt_cycles);
  free(own);
  avr_port_recording_free(&recording);
  met = summary.found == summary.notes && summary.in_order && summary.loud_pauses == 0 &&
        summary.stray_pins == 0 && !summary.pitch_missed &&
        fabs(summary.start.value) <= MAX_START_ERROR_US &&
        fabs(summary.apart.value) <= MAX_APART_US &&
        (cpu_limit <= 0 || summary.cpu_worst <= cpu_limit);
  if (!met) {
    if (summary.pitch_missed) {
      printf("%s: the pitch is past its limit at song %zu, voice %zu, note %zu: %.3f cents\n",
             label, summary.cents_any.song, summary.cents_any.voice, summary.cents_any.note,
             summary.cents_any.value);
    }
    printf(
        "%s: a target is missed: every note in order, each pitch within its limit, within %.0f"
        " us, together within %.0f us, pauses and unused pins silent%s\n",
        label, MAX_START_ERROR_US, MAX_APART_US, cpu_limit > 0 ? ", the CPU within its limit" : "");
    return 1;
  }
  printf("%s: every target met\n", label);
  return 0;
}
