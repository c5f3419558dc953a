// A console that keeps what the tools say instead of showing it, where there is no terminal:
// the page for browsers packs with one. Standard output and standard error are held as the
// bytes a POSIX console would write to a file or pipe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "io/console.h"

namespace songpack {

class MemoryConsole : public Console {
 public:
  /// `program` prefixes every message: "<program>: <message>", as on a real console.
  explicit MemoryConsole(std::string program) : program_(std::move(program)) {}

  void print_text(std::string_view bytes, bool line_break) override;
  /// Returns at once: no key can come.
  void wait_for_key() override {}
  void report(std::string_view message) override;
  void write_output(std::string_view bytes) override { output_ += bytes; }
  void write_error_line(std::string_view line) override;
  int output_error() const override { return 0; }

  /// What went to standard output.
  const std::string& output() const { return output_; }
  /// What went to standard error.
  const std::string& errors() const { return errors_; }

 private:
  std::string program_;
  std::string output_;
  std::string errors_;
};

}  // namespace songpack
