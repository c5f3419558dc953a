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

std::string program_path() {
  // Linux's name of the program's file; other systems have none, and get "".
  std::string path(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", &path[0], path.size());
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return std::string();
  path.resize(static_cast<size_t>(length));
  return path;
}

}  // namespace songpack
