#include "io/interrupt_posix.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

namespace songpack {
namespace {

constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Read by the handler, so kept in plain storage that needs no allocation.
char remove_path[PATH_MAX];
volatile sig_atomic_t remove_pending = 0;
termios restore_settings;
int restore_fd = -1;
volatile sig_atomic_t restore_pending = 0;

void on_interrupt(int signal_number) {
  int saved_errno = errno;
  if (remove_pending) unlink(remove_path);
  if (restore_pending) tcsetattr(restore_fd, TCSANOW, &restore_settings);
  // End by the same signal, with its default action.
  signal(signal_number, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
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
}

void remove_on_interrupt(const std::string& path) {
  InterruptsHeld held;
  if (path.size() >= sizeof remove_path) return;
  memcpy(remove_path, path.c_str(), path.size() + 1);
  remove_pending = 1;
}

void forget_remove_on_interrupt() { remove_pending = 0; }

void restore_on_interrupt(int fd, const termios& settings) {
  InterruptsHeld held;
  restore_settings = settings;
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
