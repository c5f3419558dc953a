// The terminal put back on an interrupt, on POSIX (interrupt_posix.cc): the key wait changes
// the terminal's settings, and an interrupt or a stop must not leave them so.
#pragma once

#include <termios.h>

namespace songpack {

/// While set, an interrupt puts `settings` back on terminal `fd` before the process ends.
/// A stop (Ctrl+Z) puts them back as well, and a continuation sets `during` again, since the
/// shell may have changed the terminal while the tool was stopped.
void restore_on_interrupt(int fd, const termios& settings, const termios& during);
void forget_restore_on_interrupt();

}  // namespace songpack
