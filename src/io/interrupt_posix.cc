#include "io/interrupt_posix.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <new>

namespace songpack {
namespace {

constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Read by the handlers, so kept in plain storage that needs no allocation.
constexpr int REMOVE_RECORDS = 4;
char remove_paths[REMOVE_RECORDS][PATH_MAX];
volatile sig_atomic_t remove_pending[REMOVE_RECORDS] = {};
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
  for (int i = 0; i < REMOVE_RECORDS; ++i) {
    if (remove_pending[i]) unlink(remove_paths[i]);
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
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < REMOVE_RECORDS; ++i) {
    if (remove_pending[i]) continue;
    memcpy(remove_paths[i], path.c_str(), path.size() + 1);
    remove_pending[i] = 1;
    return i;
  }
  return -1;
}

void forget_remove_on_interrupt(int record) {
  if (record >= 0 && record < REMOVE_RECORDS) remove_pending[record] = 0;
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

InterruptsHeld::InterruptsHeld() {
  sigset_t set = interrupt_set();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace songpack
