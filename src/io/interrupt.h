// Clean ends on interrupts, one interface for every system (interrupt_posix.cc,
// interrupt_win32.cc). An interrupt (on POSIX Ctrl+C, Ctrl+\, a hang-up, SIGTERM or a closed
// output pipe; on Windows Ctrl+C, Ctrl+Break, or the console closed, a logoff or a shutdown
// but during the key wait) ends the tool at once, as the system would end it, but first the
// private files that are set to go are removed and the terminal is put back, so that an
// interrupted run leaves the folder and the terminal as they were.
#pragma once

#include <string>

namespace songpack {

/// Installs the handlers; on POSIX, signals that were ignored when the tool started stay
/// ignored, and a write past the file size limit then fails with EFBIG instead of ending the
/// process.
void install_interrupt_handlers();

/// Makes running out of memory end the tool as an interrupt does, with `message` (the
/// tool's own, a line) on standard error and exit status 1. It needs no memory, and throws
/// nothing, so it works even when no exception could be made.
void end_on_out_of_memory(const char* message);

/// While set, an interrupt removes `path` before the process ends. Returns the record to
/// forget, or -1 when there is no memory for one.
int remove_on_interrupt(const std::string& path);
void forget_remove_on_interrupt(int record);

/// While a hold is begun and not ended, an interrupt waits, and ends the tool once the last
/// hold ends: work that must be done whole (a file created and its cleanup record set, the
/// files of a commit put in place) is not cut in two. Holds nest.
void begin_interrupt_hold();
void end_interrupt_hold();

/// An interrupt hold for its lifetime.
class InterruptsHeld {
 public:
  InterruptsHeld() { begin_interrupt_hold(); }
  ~InterruptsHeld() { end_interrupt_hold(); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

}  // namespace songpack
