#include <windows.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "io/console_close_win32.h"
#include "io/interrupt.h"

namespace songpack {
namespace {

// Read by the handler, which runs on a thread of its own, under the records' lock: the paths
// to remove, null where a record is free, as many as there are private files.
SRWLOCK records_lock = SRWLOCK_INIT;
char** remove_paths = nullptr;
size_t remove_records = 0;
// Work under an InterruptHold: the handler waits until there is none.
volatile LONG holds = 0;
volatile LONG key_wait = 0;
volatile LONG close_seen = 0;
const char* out_of_memory_message = "out of memory\n";

void clean_up() {
  AcquireSRWLockExclusive(&records_lock);
  for (size_t i = 0; i < remove_records; ++i) {
    if (remove_paths[i] != nullptr) DeleteFileA(remove_paths[i]);
  }
  ReleaseSRWLockExclusive(&records_lock);
}

// An interrupt that comes during held work ends the tool once the work is done.
void wait_for_holds() {
  while (InterlockedCompareExchange(&holds, 0, 0) > 0) Sleep(1);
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
      wait_for_holds();
      end_as_interrupted();
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (key_wait) {
        // The wait ends as a key would, and the tool with it, before the system's deadline.
        InterlockedExchange(&close_seen, 1);
        Sleep(INFINITE);
      }
      wait_for_holds();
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
  char* copy = _strdup(path.c_str());
  if (copy == nullptr) return -1;
  AcquireSRWLockExclusive(&records_lock);
  size_t record = 0;
  while (record < remove_records && remove_paths[record] != nullptr) ++record;
  if (record == remove_records) {
    const size_t more = remove_records == 0 ? 8 : remove_records * 2;
    auto grown = static_cast<char**>(std::calloc(more, sizeof(char*)));
    if (grown == nullptr || more > static_cast<size_t>(INT_MAX)) {
      ReleaseSRWLockExclusive(&records_lock);
      std::free(grown);
      std::free(copy);
      return -1;
    }
    if (remove_records > 0) std::memcpy(grown, remove_paths, remove_records * sizeof(char*));
    std::free(remove_paths);
    remove_paths = grown;
    remove_records = more;
  }
  remove_paths[record] = copy;
  ReleaseSRWLockExclusive(&records_lock);
  return static_cast<int>(record);
}

void forget_remove_on_interrupt(int record) {
  AcquireSRWLockExclusive(&records_lock);
  if (record >= 0 && static_cast<size_t>(record) < remove_records) {
    std::free(remove_paths[record]);
    remove_paths[record] = nullptr;
  }
  ReleaseSRWLockExclusive(&records_lock);
}

void begin_interrupt_hold() { InterlockedIncrement(&holds); }

void end_interrupt_hold() { InterlockedDecrement(&holds); }

void begin_key_wait() { InterlockedExchange(&key_wait, 1); }
void end_key_wait() { InterlockedExchange(&key_wait, 0); }
bool close_requested() { return close_seen != 0; }

}  // namespace songpack
