/* See avr_pin_recorder.h. */
#define _POSIX_C_SOURCE 200809L
#include "avr_pin_recorder.h"

#include <simavr/avr_ioport.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_irq.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef struct {
  avr_t* avr;
  PinTrace* trace;
  int level;
} PinWatch;

static void add_edge(PinTrace* trace, uint64_t cycle, uint8_t level) {
  if (trace->count == trace->capacity) {
    trace->capacity = trace->capacity ? 2 * trace->capacity : 4096;
    trace->edges = realloc(trace->edges, trace->capacity * sizeof *trace->edges);
    if (trace->edges == NULL) abort();
  }
  trace->edges[trace->count].cycle = cycle;
  trace->edges[trace->count].level = level;
  ++trace->count;
}

/* The port raises the pin's IRQ on writes and timer matches alike; only changes are edges. */
static void pin_changed(struct avr_irq_t* irq, uint32_t value, void* param) {
  PinWatch* watch = param;
  int level = (value & 1) != 0;
  (void)irq;
  if (level == watch->level) return;
  watch->level = level;
  add_edge(watch->trace, watch->avr->cycle, (uint8_t)level);
}

static void serial_byte(struct avr_irq_t* irq, uint32_t value, void* param) {
  AvrRecording* recording = param;
  (void)irq;
  recording->serial = realloc(recording->serial, recording->serial_length + 2);
  if (recording->serial == NULL) abort();
  recording->serial[recording->serial_length++] = (char)value;
  recording->serial[recording->serial_length] = '\0';
}

/* The simulator's own messages would mix with the report: only errors get through. */
static void quiet_logger(avr_t* avr, const int level, const char* format, va_list arguments) {
  (void)avr;
  if (level <= LOG_ERROR) vfprintf(stderr, format, arguments);
}

/* Idle sleep in simavr waits in real time by default; a test has no use for that. */
static void no_wait(avr_t* avr, avr_cycle_count_t how_long) {
  (void)avr;
  (void)how_long;
}

static double now_seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

int avr_record(const char* firmware, int tone_bit, int song_bit, int update_bit,
               uint64_t max_cycles, AvrRecording* recording, char* error, size_t error_size) {
  elf_firmware_t elf;
  avr_t* avr;
  PinWatch tone = {0}, song = {0}, update = {0};
  uint32_t uart_flags = 0;
  int state = cpu_Running;
  double started = now_seconds();
  memset(recording, 0, sizeof *recording);
  memset(&elf, 0, sizeof elf);
  avr_global_logger_set(quiet_logger);
  if (elf_read_firmware(firmware, &elf) != 0) {
    snprintf(error, error_size, "%s: not a firmware that simavr can load", firmware);
    return -1;
  }
  avr = avr_make_mcu_by_name("atmega328p");
  if (avr == NULL || avr_init(avr) != 0) {
    snprintf(error, error_size, "%s: simavr has no ATmega328P", firmware);
    return -1;
  }
  avr->log = LOG_ERROR;
  avr->sleep = no_wait;
  avr_load_firmware(avr, &elf);
  avr->frequency = AVR_CPU_HZ;

  tone.avr = song.avr = update.avr = avr;
  tone.trace = &recording->tone;
  song.trace = &recording->song;
  update.trace = &recording->update;
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), tone_bit), pin_changed,
                          &tone);
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), song_bit), pin_changed,
                          &song);
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), update_bit), pin_changed,
                          &update);
  avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &uart_flags);
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
                          serial_byte, recording);

  while (state != cpu_Done && state != cpu_Crashed && avr->cycle < max_cycles) {
    state = avr_run(avr);
  }
  recording->cycles = avr->cycle;
  recording->ended = state == cpu_Done;
  recording->seconds = now_seconds() - started;
  avr_terminate(avr);
  if (state == cpu_Crashed) {
    snprintf(error, error_size, "%s: the simulated CPU crashed at cycle %llu", firmware,
             (unsigned long long)recording->cycles);
    return -1;
  }
  return 0;
}

void avr_recording_free(AvrRecording* recording) {
  free(recording->tone.edges);
  free(recording->song.edges);
  free(recording->update.edges);
  free(recording->serial);
  memset(recording, 0, sizeof *recording);
}
