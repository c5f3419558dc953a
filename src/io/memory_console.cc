#include "io/memory_console.h"

namespace songpack {

void MemoryConsole::print_text(std::string_view bytes, bool line_break) {
  // Not a terminal: every byte goes as it is, as to a file.
  output_ += bytes;
  if (line_break) output_ += "\r\n";
}

void MemoryConsole::report(std::string_view message) {
  std::string line = program_ + ": ";
  line += message;
  write_error_line(line);
}

void MemoryConsole::write_error_line(std::string_view line) {
  errors_ += line;
  errors_ += '\n';
}

}  // namespace songpack
