/* See avr_pin_recorder.h. */
#define _POSIX_C_SOURCE 200809L
#include "avr_pin_recorder.h"

#include <simavr/avr_ioport.h>
#include <simavr/avr_timer.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_interrupts.h>
#include <simavr/sim_irq.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef struct {
  avr_t* avr;
  PinTrace* trace;
  int level;
} PinWatch;

/* An interrupt vector watched: which, and where its running span is in the trace. */
typedef struct {
  avr_t* avr;
  InterruptTrace* trace;
  uint8_t vector;
  size_t open; /* index of its span that runs, or SIZE_MAX */
} VectorWatch;

#define VECTORS 64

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

/* The vector's "running" IRQ: 1 when it is called, 0 at its reti. */
static void vector_running(struct avr_irq_t* irq, uint32_t value, void* param) {
  VectorWatch* watch = param;
  InterruptTrace* trace = watch->trace;
  (void)irq;
  if (value) {
    if (trace->count == trace->capacity) {
      trace->capacity = trace->capacity ? 2 * trace->capacity : 4096;
      trace->spans = realloc(trace->spans, trace->capacity * sizeof *trace->spans);
      if (trace->spans == NULL) abort();
    }
    trace->spans[trace->count].vector = watch->vector;
    trace->spans[trace->count].start = watch->avr->cycle;
    trace->spans[trace->count].end = 0;
    watch->open = trace->count++;
  } else if (watch->open != SIZE_MAX) {
    trace->spans[watch->open].end = watch->avr->cycle;
    watch->open = SIZE_MAX;
  }
}

static void serial_byte(struct avr_irq_t* irq, uint32_t value, void* param) {
  AvrPortRecording* recording = param;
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

/* simavr 1.6 works out a timer's compare anew at each write of an OCRnx register, and arms
   again a compare that came at the very cycle of the write, at the end of the instruction
   before it: that compare comes twice, a toggle of its pin too many, which a chip does not
   make. A write that arms a compare for the cycle it is made at is a compare that has just
   come, so the recorder takes that one back. */
typedef struct {
  avr_io_write_t write;
  void* param; /* the timer's: its compare unit */
} OcrWrite;

#define OCR_REGISTERS 6
static const avr_io_addr_t OCR_LOW[OCR_REGISTERS] = {0x47, 0x48, 0x88, 0x8A, 0xB3, 0xB4};

static void ocr_written(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param) {
  const OcrWrite* original = param;
  avr_timer_t* timer = ((avr_timer_comp_p)original->param)->timer;
  avr_cycle_timer_slot_p slot;
  original->write(avr, addr, v, original->param);
  for (slot = avr->cycle_timers.timer; slot != NULL;) {
    avr_cycle_timer_slot_p next = slot->next;
    if (slot->param == timer && slot->when <= avr->cycle) {
      avr_cycle_timer_cancel(avr, slot->timer, timer);
    }
    slot = next;
  }
}

static void take_ocr_writes(avr_t* avr, OcrWrite* originals) {
  int i;
  for (i = 0; i < OCR_REGISTERS; ++i) {
    avr_io_addr_t io = AVR_DATA_TO_IO(OCR_LOW[i]);
    originals[i].write = avr->io[io].w.c;
    originals[i].param = avr->io[io].w.param;
    if (originals[i].write != NULL && originals[i].param != NULL) {
      avr->io[io].w.c = ocr_written;
      avr->io[io].w.param = &originals[i];
    }
  }
}

/* simavr 1.6 also drives a compare unit's pin at each overflow when the unit is in set or
   clear mode, as PWM modes do (clear mode sets it, set mode clears it), in normal mode too;
   a chip in normal mode leaves the pin alone there. The back ends pass through set mode for a
   few cycles when a tone starts, so an overflow in those cycles would leave the pin low on the
   simulator alone. The recorder stands between each unit and its pin and drops those: a raise
   of a set or clear mode (without AVR_IOPORT_OUTPUT, which a toggle has) in normal mode,
   before the unit's compare has come in that lap. */
typedef struct {
  avr_t* avr;
  avr_timer_t* timer;
  int unit;
  avr_irq_t* pin;
} CompareOutput;

static void compare_raised(struct avr_irq_t* irq, uint32_t value, void* param) {
  const CompareOutput* output = param;
  const avr_timer_t* timer = output->timer;
  uint64_t compare = timer->comp[output->unit].comp_cycles;
  (void)irq;
  if (timer->mode.kind == avr_timer_wgm_normal && !(value & AVR_IOPORT_OUTPUT) &&
      compare < timer->tov_cycles && output->avr->cycle - timer->tov_base < compare) {
    return;
  }
  avr_raise_irq(output->pin, value);
}

static void take_compare_outputs(avr_t* avr, const OcrWrite* writes, CompareOutput* outputs) {
  int i;
  for (i = 0; i < OCR_REGISTERS; ++i) {
    avr_timer_comp_p comp = writes[i].param;
    avr_ioport_getirq_t request;
    avr_irq_t* unit;
    outputs[i].pin = NULL;
    if (writes[i].write == NULL || comp == NULL) continue;
    memset(&request, 0, sizeof request);
    request.bit = comp->com_pin;
    if (avr_ioctl(avr, AVR_IOCTL_IOPORT_GETIRQ_REGBIT, &request) <= 0) continue;
    outputs[i].avr = avr;
    outputs[i].timer = comp->timer;
    outputs[i].unit = (int)(comp - comp->timer->comp);
    outputs[i].pin = request.irq[0];
    unit = comp->timer->io.irq + TIMER_IRQ_OUT_COMP + outputs[i].unit;
    avr_unconnect_irq(unit, outputs[i].pin);
    avr_irq_register_notify(unit, compare_raised, &outputs[i]);
  }
}

static double now_seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

/* Runs `firmware`, recording every pin of port B, its serial port and its sleep, and its
   interrupts when `interrupts` is set. */
static int run(const char* firmware, uint64_t max_cycles, int interrupts,
               AvrPortRecording* recording, char* error, size_t error_size) {
  elf_firmware_t elf;
  avr_t* avr;
  PinWatch pins[8];
  VectorWatch vectors[VECTORS];
  OcrWrite ocr_writes[OCR_REGISTERS];
  CompareOutput compare_outputs[OCR_REGISTERS];
  uint32_t uart_flags = 0;
  int state = cpu_Running, asleep = 0, bit, vector;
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
  take_ocr_writes(avr, ocr_writes);
  take_compare_outputs(avr, ocr_writes, compare_outputs);

  for (bit = 0; bit < 8; ++bit) {
    pins[bit].avr = avr;
    pins[bit].trace = &recording->port_b[bit];
    pins[bit].level = 0;
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), bit), pin_changed,
                            &pins[bit]);
  }
  for (vector = 1; interrupts && vector < VECTORS; ++vector) {
    avr_irq_t* irq = avr_get_interrupt_irq(avr, (uint8_t)vector);
    vectors[vector].avr = avr;
    vectors[vector].trace = &recording->interrupts;
    vectors[vector].vector = (uint8_t)vector;
    vectors[vector].open = SIZE_MAX;
    if (irq != NULL) {
      avr_irq_register_notify(irq + AVR_INT_IRQ_RUNNING, vector_running, &vectors[vector]);
    }
  }
  avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &uart_flags);
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
                          serial_byte, recording);

  add_edge(&recording->awake, 0, 1);
  while (state != cpu_Done && state != cpu_Crashed && avr->cycle < max_cycles) {
    uint64_t before = avr->cycle;
    state = avr_run(avr);
    /* A step is an instruction, or a sleep to the next event: the CPU went to sleep, or woke,
       at the cycle the step began. */
    if ((state == cpu_Sleeping) != asleep) {
      asleep = state == cpu_Sleeping;
      add_edge(&recording->awake, before, (uint8_t)!asleep);
    }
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

int avr_record_port(const char* firmware, uint64_t max_cycles, AvrPortRecording* recording,
                    char* error, size_t error_size) {
  return run(firmware, max_cycles, 1, recording, error, error_size);
}

void avr_port_recording_free(AvrPortRecording* recording) {
  int bit;
  for (bit = 0; bit < 8; ++bit) free(recording->port_b[bit].edges);
  free(recording->interrupts.spans);
  free(recording->awake.edges);
  free(recording->serial);
  memset(recording, 0, sizeof *recording);
}

int avr_record(const char* firmware, int tone_bit, int song_bit, int update_bit,
               uint64_t max_cycles, AvrRecording* recording, char* error, size_t error_size) {
  AvrPortRecording port;
  int bit;
  memset(recording, 0, sizeof *recording);
  if (run(firmware, max_cycles, 0, &port, error, error_size) != 0) {
    avr_port_recording_free(&port);
    return -1;
  }
  recording->tone = port.port_b[tone_bit];
  recording->song = port.port_b[song_bit];
  recording->update = port.port_b[update_bit];
  for (bit = 0; bit < 8; ++bit) {
    if (bit != tone_bit && bit != song_bit && bit != update_bit) free(port.port_b[bit].edges);
  }
  recording->serial = port.serial;
  recording->serial_length = port.serial_length;
  recording->cycles = port.cycles;
  recording->ended = port.ended;
  recording->seconds = port.seconds;
  free(port.interrupts.spans);
  free(port.awake.edges);
  return 0;
}

void avr_recording_free(AvrRecording* recording) {
  free(recording->tone.edges);
  free(recording->song.edges);
  free(recording->update.edges);
  free(recording->serial);
  memset(recording, 0, sizeof *recording);
}
