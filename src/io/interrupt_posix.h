// Clean ends on signals. Ctrl+C, Ctrl+\, a hang-up, SIGTERM and a closed output pipe end
// the tool at once, but first the temporary library file is removed and the terminal
// settings are put back, so that an interrupted run leaves the folder and the terminal as
// they were. The process then ends by the same signal, so the caller sees how it ended.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace songpack {

/// Installs the handlers; signals that were ignored when the tool started stay ignored.
/// A write past the file size limit then fails with EFBIG instead of ending the process.
void install_interrupt_handlers();

/// Makes running out of memory end the tool as an interrupt does, with `message` (the
/// tool's own, a line) on standard error and exit status 1. It needs no memory, and throws
/// nothing, so it works even when no exception could be made.
void end_on_out_of_memory(const char* message);

/// While set, an interrupt removes `path` before the process ends. Returns the record to
/// forget, or -1 when there is no room for one (a few paths at once are enough).
int remove_on_interrupt(const std::string& path);
void forget_remove_on_interrupt(int record);

/// While set, an interrupt writes the first `*size` bytes of `data` to `fd` before the
/// process ends: output held back, which would otherwise be lost. `*size` is read at the
/// interrupt, so it must always count bytes already in place.
void write_on_interrupt(int fd, const char* data, const volatile sig_atomic_t* size);
void forget_write_on_interrupt();

/// While set, an interrupt puts `settings` back on terminal `fd` before the process ends.
/// A stop (Ctrl+Z) puts them back as well, and a continuation sets `during` again, since the
/// shell may have changed the terminal while the tool was stopped.
void restore_on_interrupt(int fd, const termios& settings, const termios& during);
void forget_restore_on_interrupt();

/// Holds the interrupt signals back for its lifetime, so that a file is not created or
/// renamed between a signal and its cleanup record.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace songpack
