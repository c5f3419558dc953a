// What the Windows console's key wait asks of the interrupt handler (interrupt_win32.cc): a
// close, logoff or shutdown during the wait ends the wait as a key would, and a Ctrl+C that
// comes as a key ends the tool as the signal does.
#pragma once

namespace songpack {

/// Ends the tool as Ctrl+C does, for a Ctrl+C that comes as a key rather than as a signal.
[[noreturn]] void end_as_interrupted();

/// While the key wait runs, a close of the console ends it instead of the process.
void begin_key_wait();
void end_key_wait();
/// Whether a close, logoff or shutdown came during the key wait.
bool close_requested();

}  // namespace songpack
