// The platform layer on Windows: see platform.h.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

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
  // The user's ANSI code page classifies the bytes of names, as the C library has it.
  std::setlocale(LC_CTYPE, "");
  install_interrupt_handlers();
  // Bytes go out as they are: the tool writes its own CR LF, and libraries and sounds are
  // data. The C library's text mode would add a CR to every LF.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool output_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

int terminal_width() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

std::string temporary_folder() {
  char folder[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH) return ".";
  std::string path(folder, length);
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::string program_path() {
  char path[MAX_PATH + 1];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return std::string();
  return std::string(path, length);
}

}  // namespace songpack
