/* Runs a firmware on a simulated ATmega328P at 16 MHz (libsimavr) and records every edge of
   the pins of port B with its CPU cycle, and what went out over the serial port; and, for a
   measure of the CPU, every interrupt taken and when the CPU slept. */
#ifndef AVR_PIN_RECORDER_H
#define AVR_PIN_RECORDER_H

#include <stddef.h>
#include <stdint.h>

#define AVR_CPU_HZ 16000000u

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  uint64_t cycle;
  uint8_t level; /* after the edge */
} PinEdge;

typedef struct {
  PinEdge* edges;
  size_t count;
  size_t capacity;
} PinTrace;

typedef struct {
  PinTrace tone;   /* the tone pin */
  PinTrace song;   /* the pin that is high while a song plays */
  PinTrace update; /* the pin that is high while the player updates, if the firmware marks it */
  char* serial;    /* zero-terminated */
  size_t serial_length;
  uint64_t cycles; /* simulated */
  int ended;       /* the firmware went to sleep with interrupts off */
  double seconds;  /* of this host's time, for the run */
} AvrRecording;

/* Runs `firmware` (an ELF file) to its end, or for `max_cycles`, recording port B's pins
   `tone_bit`, `song_bit` and `update_bit`. Returns 0, or -1 with a reason in `error`. */
int avr_record(const char* firmware, int tone_bit, int song_bit, int update_bit,
               uint64_t max_cycles, AvrRecording* recording, char* error, size_t error_size);

void avr_recording_free(AvrRecording* recording);

/* An interrupt taken: its vector, from the cycle it was called to the cycle of its reti. */
typedef struct {
  uint8_t vector;
  uint64_t start;
  uint64_t end; /* 0 while it runs */
} InterruptSpan;

typedef struct {
  InterruptSpan* spans; /* in the order they were called; a nested one after its outer one */
  size_t count;
  size_t capacity;
} InterruptTrace;

typedef struct {
  PinTrace port_b[8]; /* every edge of PB0 to PB7 */
  InterruptTrace interrupts;
  PinTrace awake; /* level 1 from when the CPU runs, 0 from when it sleeps */
  char* serial;   /* zero-terminated */
  size_t serial_length;
  uint64_t cycles; /* simulated */
  int ended;       /* the firmware went to sleep with interrupts off */
  double seconds;  /* of this host's time, for the run */
} AvrPortRecording;

/* Runs `firmware` to its end, or for `max_cycles`, recording every pin of port B, every
   interrupt and the CPU's sleep. Returns 0, or -1 with a reason in `error`. */
int avr_record_port(const char* firmware, uint64_t max_cycles, AvrPortRecording* recording,
                    char* error, size_t error_size);

void avr_port_recording_free(AvrPortRecording* recording);

#ifdef __cplusplus
}
#endif

#endif /* AVR_PIN_RECORDER_H */
