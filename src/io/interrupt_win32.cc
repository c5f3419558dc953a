#include "io/interrupt_win32.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace songpack {
namespace {

// Read by the handler, which runs on a thread of its own: plain storage, no allocation.
constexpr int REMOVE_RECORDS = 4;
char remove_paths[REMOVE_RECORDS][MAX_PATH * 4];
volatile LONG remove_pending[REMOVE_RECORDS] = {};
volatile LONG key_wait = 0;
volatile LONG close_seen = 0;
const char* out_of_memory_message = "out of memory\n";

void clean_up() {
  for (int i = 0; i < REMOVE_RECORDS; ++i) {
    if (remove_pending[i]) DeleteFileA(remove_paths[i]);
  }
}

}  // namespace

void end_as_interrupted() {
  clean_up();
  ExitProcess(STATUS_CONTROL_C_EXIT);  // what the system's handler ends a process with
}

namespace {

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // As the system's own handler ends the process, with its status (Wine's ends it with 0).
      end_as_interrupted();
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (key_wait) {
        // The wait ends as a key would, and the tool with it, before the system's deadline.
        InterlockedExchange(&close_seen, 1);
        Sleep(INFINITE);
      }
      clean_up();
      return FALSE;
    default:
      return FALSE;
  }
}

void on_out_of_memory() {
  clean_up();
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), out_of_memory_message,
            static_cast<DWORD>(std::strlen(out_of_memory_message)), &written, nullptr);
  ExitProcess(1);
}

}  // namespace

void install_interrupt_handlers() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void end_on_out_of_memory(const char* message) {
  out_of_memory_message = message;
  std::set_new_handler(on_out_of_memory);
}

int remove_on_interrupt(const std::string& path) {
  if (path.size() >= sizeof remove_paths[0]) return -1;
  for (int i = 0; i < REMOVE_RECORDS; ++i) {
    if (remove_pending[i]) continue;
    std::memcpy(remove_paths[i], path.c_str(), path.size() + 1);
    InterlockedExchange(&remove_pending[i], 1);
    return i;
  }
  return -1;
}

void forget_remove_on_interrupt(int record) {
  if (record >= 0 && record < REMOVE_RECORDS) InterlockedExchange(&remove_pending[record], 0);
}

void begin_key_wait() { InterlockedExchange(&key_wait, 1); }
void end_key_wait() { InterlockedExchange(&key_wait, 0); }
bool close_requested() { return close_seen != 0; }

}  // namespace songpack
