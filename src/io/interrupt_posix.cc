#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>

#include "io/console_hooks_posix.h"
#include "io/interrupt.h"

namespace songpack {
namespace {

constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Read by the handlers: the paths to remove, one record each, null where a record is free.
// The handlers never run while the records change, since every change holds the interrupts
// back; so there are as many as there are private files, an import's hundred too.
char** remove_paths = nullptr;
size_t remove_records = 0;
termios restore_settings;
termios during_settings;
int restore_fd = -1;
volatile sig_atomic_t restore_pending = 0;
int held_fd = -1;
const char* held_data = nullptr;
const volatile sig_atomic_t* held_size = nullptr;
volatile sig_atomic_t write_pending = 0;

void on_stop(int signal_number);

// Takes the signal's default action now: ends or stops the process as it would have.
void take_default_action(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
}

void on_continue(int) {
  int saved_errno = errno;
  if (restore_pending) tcsetattr(restore_fd, TCSANOW, &during_settings);
  errno = saved_errno;
}

// Ctrl+Z: the terminal as it was found while the tool is stopped; the stop itself is the
// default action, taken once the handler is out of the way.
void on_stop(int signal_number) {
  int saved_errno = errno;
  if (restore_pending) tcsetattr(restore_fd, TCSANOW, &restore_settings);
  take_default_action(signal_number);
  // Continued: take the stop signal again, and the terminal back.
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_stop;
  sigaction(signal_number, &action, nullptr);
  if (restore_pending) tcsetattr(restore_fd, TCSANOW, &during_settings);
  errno = saved_errno;
}

// What any sudden end does first: held output goes out, the temporary files go, the
// terminal comes back.
void clean_up() {
  if (write_pending) {
    const char* at = held_data;
    size_t left = static_cast<size_t>(*held_size);
    while (left > 0) {
      ssize_t count = write(held_fd, at, left);
      if (count <= 0) break;
      at += count;
      left -= static_cast<size_t>(count);
    }
  }
  for (size_t i = 0; i < remove_records; ++i) {
    if (remove_paths[i] != nullptr) unlink(remove_paths[i]);
  }
  if (restore_pending) tcsetattr(restore_fd, TCSANOW, &restore_settings);
}

const char* out_of_memory_message = "out of memory\n";

void on_out_of_memory() {
  clean_up();
  ssize_t ignored = write(STDERR_FILENO, out_of_memory_message, strlen(out_of_memory_message));
  (void)ignored;
  _exit(1);
}

void on_interrupt(int signal_number) {
  int saved_errno = errno;
  clean_up();
  take_default_action(signal_number);  // ends the process by the same signal
  errno = saved_errno;
}

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : INTERRUPT_SIGNALS) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

void install_interrupt_handlers() {
  for (int signal_number : INTERRUPT_SIGNALS) {
    struct sigaction previous;
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_interrupt;
    action.sa_mask = interrupt_set();
    sigaction(signal_number, &action, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction previous;
  if (sigaction(SIGTSTP, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_stop;
    sigaction(SIGTSTP, &action, nullptr);
  }
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_continue;
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, nullptr);
}

void end_on_out_of_memory(const char* message) {
  out_of_memory_message = message;
  std::set_new_handler(on_out_of_memory);
}

int remove_on_interrupt(const std::string& path) {
  InterruptsHeld held;
  size_t record = 0;
  while (record < remove_records && remove_paths[record] != nullptr) ++record;
  if (record == remove_records) {
    // Plain allocations, which fail without throwing: a path left without a record is only
    // left behind by an interrupt, as it is by a kill -9.
    const size_t more = remove_records == 0 ? 8 : remove_records * 2;
    auto grown = static_cast<char**>(calloc(more, sizeof(char*)));
    if (grown == nullptr || more > static_cast<size_t>(INT_MAX)) {
      free(grown);
      return -1;
    }
    if (remove_records > 0) memcpy(grown, remove_paths, remove_records * sizeof(char*));
    free(remove_paths);
    remove_paths = grown;
    remove_records = more;
  }
  remove_paths[record] = strdup(path.c_str());
  return remove_paths[record] == nullptr ? -1 : static_cast<int>(record);
}

void forget_remove_on_interrupt(int record) {
  InterruptsHeld held;
  if (record < 0 || static_cast<size_t>(record) >= remove_records) return;
  free(remove_paths[record]);
  remove_paths[record] = nullptr;
}

void write_on_interrupt(int fd, const char* data, const volatile sig_atomic_t* size) {
  InterruptsHeld held;
  held_fd = fd;
  held_data = data;
  held_size = size;
  write_pending = 1;
}

void forget_write_on_interrupt() { write_pending = 0; }

void restore_on_interrupt(int fd, const termios& settings, const termios& during) {
  InterruptsHeld held;
  restore_settings = settings;
  during_settings = during;
  restore_fd = fd;
  restore_pending = 1;
}

void forget_restore_on_interrupt() { restore_pending = 0; }

namespace {

// The holds begun and not ended, and the signal mask from before the first.
int hold_depth = 0;
sigset_t mask_before_holds;

}  // namespace

void begin_interrupt_hold() {
  sigset_t set = interrupt_set();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &set, &previous);
  if (hold_depth++ == 0) mask_before_holds = previous;
}

void end_interrupt_hold() {
  if (hold_depth > 0 && --hold_depth == 0) sigprocmask(SIG_SETMASK, &mask_before_holds, nullptr);
}

}  // namespace songpack
