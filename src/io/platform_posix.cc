// The platform layer on POSIX systems: see platform.h.
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "io/interrupt.h"
#include "io/platform.h"

namespace songpack {

void start_process(const char* program) {
  // First, and without allocating: running out of memory may come at the very start.
  static char message[64];
  std::snprintf(message, sizeof message, "%s: out of memory\n", program);
  end_on_out_of_memory(message);
  std::setlocale(LC_CTYPE, "");
  install_interrupt_handlers();
}

bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

int terminal_width() {
  winsize size{};
  return output_is_terminal() && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

std::string temporary_folder() {
  const char* folder = getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace songpack
