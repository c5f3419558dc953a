// What the POSIX console asks of the interrupt handler (interrupt_posix.cc): the terminal's
// settings, which the key wait changes, put back on an interrupt or a stop; and output held
// back, written out before the process ends.
#pragma once

#include <signal.h>
#include <termios.h>

namespace songpack {

/// While set, an interrupt puts `settings` back on terminal `fd` before the process ends.
/// A stop (Ctrl+Z) puts them back as well, and a continuation sets `during` again, since the
/// shell may have changed the terminal while the tool was stopped.
void restore_on_interrupt(int fd, const termios& settings, const termios& during);
void forget_restore_on_interrupt();

/// While set, an interrupt writes the first `*size` bytes of `data` to `fd` before the
/// process ends: output held back, which would otherwise be lost. `*size` is read at the
/// interrupt, so it must always count bytes already in place.
void write_on_interrupt(int fd, const char* data, const volatile sig_atomic_t* size);
void forget_write_on_interrupt();

}  // namespace songpack
