/* See timer.h. */
#include "timer.h"

#define REGISTER(address) (*(volatile uint32_t*)(address))
#define TIMER_ALARM0 REGISTER(0x40054010u)
#define TIMER_ARMED REGISTER(0x40054020u)
#define TIMER_TIMERAWL REGISTER(0x40054028u)
#define TIMER_INTR REGISTER(0x40054034u)
#define TIMER_INTE REGISTER(0x40054038u)
#define NVIC_ISER REGISTER(0xe000e100u)
#define ALARM0_BIT 1u
#define TIMER_IRQ_0 0

/* Woken this much ahead, the core is reading the timer when the microsecond comes: the note
   is not late by the time an interrupt takes. */
#define WAKE_AHEAD_US 2

void timer_start(void) {
  TIMER_INTR = ALARM0_BIT;
  TIMER_INTE = ALARM0_BIT;
  NVIC_ISER = 1u << TIMER_IRQ_0;
}

uint32_t timer_micros(void) { return TIMER_TIMERAWL; }

void timer_alarm_handler(void) { TIMER_INTR = ALARM0_BIT; }

/* Whether `at` has come, on a clock that wraps. */
static int reached(uint32_t at) { return (int32_t)(TIMER_TIMERAWL - at) >= 0; }

void timer_wait_until(uint32_t at_us) {
  const uint32_t wake = at_us - WAKE_AHEAD_US;
  while (!reached(wake)) {
    /* With interrupts masked, an alarm that comes before the WFI still ends it. */
    __asm__ volatile("cpsid i" ::: "memory");
    TIMER_ALARM0 = wake;
    /* An alarm set for a time already past would wait for the 32-bit count to come round. */
    if (reached(wake)) {
      TIMER_ARMED = ALARM0_BIT;
    } else {
      __asm__ volatile("wfi" ::: "memory");
    }
    __asm__ volatile("cpsie i" ::: "memory");
  }
  while (!reached(at_us)) {
  }
}
