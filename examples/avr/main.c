/* An ATmega328P that holds the library of examples/classics in program memory, finds a song
   by name with the firmware reader and prints its text over the serial port (9600 baud),
   then stops. The library comes in songlib.h, which `songlib header --progmem` writes; the
   Makefile beside this file builds it all. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>

#define SONGLIB_DATA_DEFINE
#include "songlib.h"
#include "songlib_reader.h"

#define BAUD 9600

static void serial_start(void) {
  UBRR0 = F_CPU / 16 / BAUD - 1;
  UCSR0B = 1 << TXEN0;
  UCSR0C = 1 << UCSZ01 | 1 << UCSZ00; /* 8 data bits, no parity, 1 stop bit */
}

static void serial_put(uint8_t byte) {
  while (!(UCSR0A & (1 << UDRE0))) {
  }
  UDR0 = byte;
}

static void serial_print(const char* text) {
  while (*text != '\0') serial_put((uint8_t)*text++);
}

int main(void) {
  songlib lib;
  songlib_song song;
  uint8_t byte;
  serial_start();
  if (songlib_open_progmem(&lib, songlib_data, SONGLIB_DATA_SIZE) != SONGLIB_OK) {
    serial_print("the library is broken");
  } else if (songlib_find(&lib, "March.h", &song) != SONGLIB_OK) {
    serial_print("no song of that name");
  } else {
    while (songlib_next_byte(&lib, &song, &byte) == SONGLIB_OK) serial_put(byte);
  }
  serial_put('\n');
  while (!(UCSR0A & (1 << TXC0))) {
  }
  cli();
  sleep_cpu(); /* asleep with interrupts off: the end, also for a simulator */
  return 0;
}
