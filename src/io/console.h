// The console the tool talks to: standard output for the list lines and the closing line,
// standard error for messages, and a key wait on standard input. Behind an interface so that
// tests can record what the driver prints.
#pragma once

#include <string>
#include <string_view>

namespace songpack {

class Console {
 public:
  virtual ~Console() = default;
  /// Writes `bytes` to standard output, then CR LF when `line_break` is set. Nothing is
  /// held back. On a terminal, bytes that would act as controls other than bell, backspace,
  /// tab, LF and CR are shown in a visible form; to a file or pipe every byte goes unchanged.
  virtual void print_text(std::string_view bytes, bool line_break) = 0;
  /// Returns at the first key press on the terminal; at once when standard input is not a
  /// terminal.
  virtual void wait_for_key() = 0;
  /// Writes one message line to standard error, with the tool's prefix.
  virtual void report(std::string_view message) = 0;
  /// Writes bytes to standard output as they are, as data: never translated for a terminal.
  virtual void write_output(std::string_view bytes) = 0;
  /// Writes a line of text to standard error as it is, without the tool's prefix.
  virtual void write_error_line(std::string_view line) = 0;
  /// Writes what is held for standard output, where the console holds it (see make_console).
  virtual void flush_output() {}
  /// 0, or the errno value of the first failed write to standard output, of those made.
  virtual int output_error() const = 0;
  /// Whether the console is a window of this process alone, which closes when it ends (a
  /// program started from Explorer): the tool then waits for a key after an error too, so
  /// that its message can be read. Never so on POSIX systems.
  virtual bool window_of_its_own() const { return false; }
};

}  // namespace songpack
