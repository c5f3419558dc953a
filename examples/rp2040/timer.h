/* The RP2040's microsecond timer, as the player's clock: its count, and a wait for a given
   microsecond that sleeps in WFI on the timer's first alarm until just before it. The count is
   32 bits of the timer's 64 and wraps, as the player's time does, after 71.6 minutes. */
#ifndef TIMER_H
#define TIMER_H

#include <stdint.h>

/* Lets the first alarm wake the core. */
void timer_start(void);

/* The time in microseconds. */
uint32_t timer_micros(void);

/* Returns at `at_us`, within a few cycles of the timer reaching it: asleep until shortly
   before, then reading the timer. */
void timer_wait_until(uint32_t at_us);

/* The vector of the timer's first alarm. */
void timer_alarm_handler(void);

#endif /* TIMER_H */
