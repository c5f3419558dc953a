#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include <cstring>
#include <memory>

#include "io/console.h"
#include "io/console_hooks_posix.h"
#include "io/interrupt.h"
#include "io/key_wait_prompt.h"
#include "io/platform.h"
#include "io/terminal_text.h"

namespace songpack {
namespace {

constexpr int CHECK_INTERVAL_MS = 50;
// The bytes of one key (an escape sequence) arrive together; what follows within this
// time still belongs to the key press and must not leak to the shell afterwards.
constexpr int KEY_SEQUENCE_MS = 30;

enum class Input { Key, Nothing, Gone };

// Waits up to `timeout_ms` for input on `fd` and consumes what is there.
Input check_input(int fd, int timeout_ms) {
  pollfd request = {fd, POLLIN, 0};
  int ready = poll(&request, 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? Input::Nothing : Input::Gone;
  if (ready == 0) return Input::Nothing;
  if (!(request.revents & POLLIN)) return Input::Gone;
  char bytes[256];
  ssize_t count = read(fd, bytes, sizeof bytes);
  if (count > 0) return Input::Key;
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return Input::Nothing;
  return Input::Gone;  // end of file: the terminal hung up
}

// Whether standard output goes where nobody watches it arrive: a file, or the null device.
bool output_unwatched() {
  struct stat info;
  if (fstat(STDOUT_FILENO, &info) != 0) return false;
  if (S_ISREG(info.st_mode)) return true;
#ifdef __linux__
  return S_ISCHR(info.st_mode) && major(info.st_rdev) == 1 && minor(info.st_rdev) == 3;
#else
  return false;
#endif
}

// The console of this process: standard input, output and error.
class PosixConsole : public Console {
 public:
  /// `program` prefixes every message: "<program>: <message>".
  PosixConsole(std::string program, bool hold_output);
  ~PosixConsole() override;
  void print_text(std::string_view bytes, bool line_break) override;
  void wait_for_key() override;
  void report(std::string_view message) override;
  void write_output(std::string_view bytes) override { write_out(bytes); }
  void write_error_line(std::string_view line) override;
  void flush_output() override;
  int output_error() const override { return output_error_; }

 private:
  static constexpr size_t HELD_CAPACITY = 64 * 1024;

  void write_out(std::string_view bytes);
  void write_now(std::string_view bytes);
  void write_err(std::string_view bytes);

  std::string program_;
  bool output_is_terminal_;
  int output_error_ = 0;
  // Standard output held back, where it goes to a file or the null device; the count is
  // read by an interrupt, so it only ever counts bytes in place.
  std::unique_ptr<char[]> held_;
  volatile sig_atomic_t held_size_ = 0;
};

PosixConsole::PosixConsole(std::string program, bool hold_output)
    : program_(std::move(program)), output_is_terminal_(isatty(STDOUT_FILENO) == 1) {
  if (hold_output && !output_is_terminal_ && output_unwatched()) {
    held_.reset(new char[HELD_CAPACITY]);
    write_on_interrupt(STDOUT_FILENO, held_.get(), &held_size_);
  }
}

PosixConsole::~PosixConsole() {
  flush_output();
  if (held_) forget_write_on_interrupt();
}

void PosixConsole::flush_output() {
  const size_t size = static_cast<size_t>(held_size_);
  if (size == 0) return;
  // Taken out of the count first: an interrupt during the write must not write it again.
  held_size_ = 0;
  write_now(std::string_view(held_.get(), size));
}

void PosixConsole::write_out(std::string_view bytes) {
  if (!held_) {
    write_now(bytes);
    return;
  }
  if (static_cast<size_t>(held_size_) + bytes.size() > HELD_CAPACITY) flush_output();
  if (bytes.size() > HELD_CAPACITY) {
    write_now(bytes);
    return;
  }
  std::memcpy(held_.get() + held_size_, bytes.data(), bytes.size());
  held_size_ = static_cast<sig_atomic_t>(static_cast<size_t>(held_size_) + bytes.size());
}

void PosixConsole::write_now(std::string_view bytes) {
  if (output_error_ != 0) return;
  while (!bytes.empty()) {
    ssize_t count = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      output_error_ = errno;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(count));
  }
}

void PosixConsole::print_text(std::string_view bytes, bool line_break) {
  std::string text = output_is_terminal_ ? terminal_safe(bytes) : std::string(bytes);
  if (line_break) text += "\r\n";
  write_out(text);
}

void PosixConsole::write_err(std::string_view rest) {
  while (!rest.empty()) {
    ssize_t count = write(STDERR_FILENO, rest.data(), rest.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // nowhere left to report to
    rest.remove_prefix(static_cast<size_t>(count));
  }
}

void PosixConsole::report(std::string_view message) {
  flush_output();  // what came before it on standard output shows before it
  std::string line = program_;
  line += ": ";
  line += message;
  line += '\n';
  write_err(line);
}

void PosixConsole::write_error_line(std::string_view text) {
  flush_output();
  std::string line(text);
  line += '\n';
  write_err(line);
}

void PosixConsole::wait_for_key() {
  flush_output();
  // Without a terminal no key can come: scripts, pipes and CI must not hang here.
  if (isatty(STDIN_FILENO) != 1) return;
  std::string prompt =
      key_wait_prompt({true, output_is_terminal_, isatty(STDERR_FILENO) == 1, false});
  if (!prompt.empty()) report(prompt);
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios keys = saved;
  // Byte by byte and without echo. ISIG stays, so Ctrl+C and Ctrl+\ remain signals.
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 0;
  keys.c_cc[VTIME] = 0;
  restore_on_interrupt(STDIN_FILENO, saved, keys);
  // TCSANOW, not TCSAFLUSH: a key typed while the tool worked must still count.
  tcsetattr(STDIN_FILENO, TCSANOW, &keys);

  int timeout_ms = 0;  // the first check is at once
  for (;;) {
    Input input = check_input(STDIN_FILENO, timeout_ms);
    if (input == Input::Gone) break;
    if (input == Input::Key) {
      while (check_input(STDIN_FILENO, KEY_SEQUENCE_MS) == Input::Key) {
      }
      break;
    }
    timeout_ms = CHECK_INTERVAL_MS;
  }

  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  forget_restore_on_interrupt();
}

}  // namespace

std::unique_ptr<Console> make_console(const std::string& program, bool hold_output) {
  return std::make_unique<PosixConsole>(program, hold_output);
}

}  // namespace songpack
