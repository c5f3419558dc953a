/* The least an RP2040 program needs with no SDK and no C library: the vector table at the
   image's start, a reset handler that points VTOR at it, copies .data, clears .bss and runs
   main, and the memcpy and memset that the compiler may call. The end of main stops the core
   at a `bkpt`, which ends a run in the emulator: 0 when main returned 0, 2 for any other
   value, 1 for a fault. */
#include <stddef.h>
#include <stdint.h>

#include "timer.h"

#define VTOR (*(volatile uint32_t*)0xe000ed08u)

/* From the linker script; stack_top is declared a function so that it fits the table. */
extern uint32_t data_start, data_end, data_load, bss_start, bss_end;
extern void stack_top(void);
int main(void);
void reset_handler(void);

static void fault_handler(void) {
  for (;;) __asm__ volatile("bkpt 1");
}

/* The processor's 16 entries, then the RP2040's 26 interrupts: only the timer's first alarm. */
__attribute__((section(".vectors"), used)) static void (*const vectors[16 + 26])(void) = {
    stack_top,     reset_handler, fault_handler, fault_handler, fault_handler,      fault_handler,
    fault_handler, fault_handler, fault_handler, fault_handler, fault_handler,      fault_handler,
    fault_handler, fault_handler, fault_handler, fault_handler, timer_alarm_handler};

void reset_handler(void) {
  uint32_t *to, *from = &data_load;
  VTOR = (uint32_t)(uintptr_t)vectors;
  for (to = &data_start; to < &data_end;) *to++ = *from++;
  for (to = &bss_start; to < &bss_end;) *to++ = 0;
  if (main() != 0) {
    for (;;) __asm__ volatile("bkpt 2");
  }
  for (;;) __asm__ volatile("bkpt 0");
}

void* memcpy(void* dest, const void* source, size_t count) {
  uint8_t* to = dest;
  const uint8_t* from = source;
  while (count-- > 0) *to++ = *from++;
  return dest;
}

void* memset(void* dest, int value, size_t count) {
  uint8_t* to = dest;
  while (count-- > 0) *to++ = (uint8_t)value;
  return dest;
}
