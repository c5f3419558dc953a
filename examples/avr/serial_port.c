/* See serial_port.h. */
#include "serial_port.h"

#include <avr/io.h>

#define BAUD 9600

void serial_start(void) {
  UBRR0 = F_CPU / 16 / BAUD - 1;
  UCSR0B = 1 << TXEN0;
  UCSR0C = 1 << UCSZ01 | 1 << UCSZ00; /* 8 data bits, no parity, 1 stop bit */
}

void serial_put(uint8_t byte) {
  while (!(UCSR0A & (1 << UDRE0))) {
  }
  UDR0 = byte;
}

void serial_print(const char* text) {
  while (*text != '\0') serial_put((uint8_t)*text++);
}

void serial_flush(void) {
  while (!(UCSR0A & (1 << TXC0))) {
  }
}
