/* The serial port of an ATmega328P at 16 MHz, sending only: 9600 baud, 8 data bits, no parity,
   one stop bit. */
#ifndef SERIAL_PORT_H
#define SERIAL_PORT_H

#include <stdint.h>

void serial_start(void);
/* Sends a byte, waiting for room. */
void serial_put(uint8_t byte);
/* Sends a zero-terminated text. */
void serial_print(const char* text);
/* Waits until everything sent has gone out. */
void serial_flush(void);

#endif /* SERIAL_PORT_H */
