// Clean ends on Windows. Ctrl+C and Ctrl+Break end the tool at once, as the system ends it,
// but first its private files are removed. Closing the console window, logging off or
// shutting down does the same, except during the key wait, which it ends as a key would.
#pragma once

#include <string>

namespace songpack {

/// Installs the console handler.
void install_interrupt_handlers();

/// Makes running out of memory end the tool as an interrupt does, with `message` on standard
/// error and exit status 1, without allocating or throwing.
void end_on_out_of_memory(const char* message);

/// While set, an interrupt removes `path` first. Returns the record to forget, or -1.
int remove_on_interrupt(const std::string& path);
void forget_remove_on_interrupt(int record);

/// While a hold is begun and not ended, Ctrl+C and a close of the console wait, and end the
/// tool once it ends: work that must be done whole is not cut in two.
void begin_interrupt_hold();
void end_interrupt_hold();

/// Ends the tool as Ctrl+C does, for a Ctrl+C that comes as a key rather than as a signal.
[[noreturn]] void end_as_interrupted();

/// While the key wait runs, a close of the console ends it instead of the process.
void begin_key_wait();
void end_key_wait();
/// Whether a close, logoff or shutdown came during the key wait.
bool close_requested();

}  // namespace songpack
