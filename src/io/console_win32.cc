// The console on Windows. Standard output is a console when GetConsoleMode works on it: it
// then gets text through WriteConsoleA, with control bytes made visible; a file or a pipe
// gets the bytes unchanged through WriteFile. The key wait reads the console's input queue
// as events, so nothing is echoed, and only when standard input is a console.
#include <windows.h>

#include <cerrno>

#include "io/console_close_win32.h"
#include "io/interrupt.h"
#include "io/key_wait_prompt.h"
#include "io/platform.h"
#include "io/terminal_text.h"

namespace songpack {
namespace {

constexpr DWORD CHECK_INTERVAL_MS = 50;

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// Ctrl+C or Ctrl+Break, where the console hands them over as keys: they are no key press,
// they end the tool.
bool is_interrupt(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  return record.Event.KeyEvent.uChar.AsciiChar == 3 ||
         record.Event.KeyEvent.wVirtualKeyCode == VK_CANCEL;
}

// A key-down event that yields a character (Enter, Escape, Tab and Backspace too), or of a
// function, cursor or editing key; not Shift, Ctrl, Alt or the lock keys on their own.
bool is_key_press(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  if (record.Event.KeyEvent.uChar.AsciiChar != 0) return true;
  WORD key = record.Event.KeyEvent.wVirtualKeyCode;
  return (key >= VK_F1 && key <= VK_F12) || key == VK_LEFT || key == VK_UP || key == VK_RIGHT ||
         key == VK_DOWN || key == VK_HOME || key == VK_END || key == VK_PRIOR || key == VK_NEXT ||
         key == VK_INSERT || key == VK_DELETE;
}

class WinConsole : public Console {
 public:
  explicit WinConsole(std::string program)
      : program_(std::move(program)),
        out_(GetStdHandle(STD_OUTPUT_HANDLE)),
        err_(GetStdHandle(STD_ERROR_HANDLE)),
        in_(GetStdHandle(STD_INPUT_HANDLE)),
        out_is_console_(is_console(out_)),
        err_is_console_(is_console(err_)) {}

  void print_text(std::string_view bytes, bool line_break) override {
    std::string text = out_is_console_ ? terminal_safe(bytes) : std::string(bytes);
    if (line_break) text += "\r\n";
    write_out(text, out_is_console_);
  }

  void write_output(std::string_view bytes) override { write_out(bytes, out_is_console_); }

  void report(std::string_view message) override {
    std::string line = program_ + ": " + std::string(message) + "\n";
    write_to(err_, err_is_console_, line);
  }

  void write_error_line(std::string_view text) override {
    write_to(err_, err_is_console_, std::string(text) + "\n");
  }

  int output_error() const override { return output_error_; }

  bool window_of_its_own() const override {
    // Explorer opens a console for the program alone; cmd, PowerShell and the rest share
    // theirs with it.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
  }

  void wait_for_key() override {
    DWORD saved = 0;
    // Without a console no key can come: scripts, pipes and CI must not hang here.
    if (!GetConsoleMode(in_, &saved)) return;
    std::string prompt =
        key_wait_prompt({true, out_is_console_, err_is_console_, window_of_its_own()});
    if (!prompt.empty()) report(prompt);
    // Processed input: Ctrl+C is a signal, not a key.
    SetConsoleMode(in_, saved | ENABLE_PROCESSED_INPUT);
    begin_key_wait();
    bool pressed = false;
    while (!pressed && !close_requested()) {
      // Every event waiting is taken, so that a key pressed while the tool worked counts.
      DWORD waiting = 0;
      while (!pressed && GetNumberOfConsoleInputEvents(in_, &waiting) && waiting > 0) {
        INPUT_RECORD records[64];
        DWORD taken = 0;
        if (!PeekConsoleInputA(in_, records, 64, &taken) || taken == 0) break;
        if (!ReadConsoleInputA(in_, records, taken, &taken)) break;
        for (DWORD i = 0; i < taken; ++i) {
          if (is_interrupt(records[i])) {
            SetConsoleMode(in_, saved);
            end_as_interrupted();
          }
          pressed = pressed || is_key_press(records[i]);
        }
      }
      // Waiting on the input, rather than sleeping, lets a console that reads a terminal
      // (Wine's) take the keys in; it returns at the next event or after the interval.
      if (!pressed) WaitForSingleObject(in_, CHECK_INTERVAL_MS);
    }
    end_key_wait();
    SetConsoleMode(in_, saved);
  }

 private:
  void write_out(std::string_view bytes, bool console) {
    if (output_error_ != 0) return;
    output_error_ = write_to(out_, console, bytes);
  }

  // Returns 0 or the errno value of the failure.
  static int write_to(HANDLE handle, bool console, std::string_view bytes) {
    while (!bytes.empty()) {
      DWORD put = 0;
      DWORD want = bytes.size() > (1u << 20) ? (1u << 20) : static_cast<DWORD>(bytes.size());
      BOOL done = console ? WriteConsoleA(handle, bytes.data(), want, &put, nullptr)
                          : WriteFile(handle, bytes.data(), want, &put, nullptr);
      if (!done || put == 0) {
        DWORD failure = GetLastError();
        return failure == ERROR_DISK_FULL || failure == ERROR_HANDLE_DISK_FULL ? ENOSPC
               : failure == ERROR_BROKEN_PIPE || failure == ERROR_NO_DATA      ? EPIPE
                                                                               : EIO;
      }
      bytes.remove_prefix(put);
    }
    return 0;
  }

  std::string program_;
  HANDLE out_, err_, in_;
  bool out_is_console_;
  bool err_is_console_;
  int output_error_ = 0;
};

}  // namespace

std::unique_ptr<Console> make_console(const std::string& program, bool /*hold_output*/) {
  return std::make_unique<WinConsole>(program);
}

}  // namespace songpack
