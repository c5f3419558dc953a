// A file the page takes in, and what taking it in says.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "diagnostics/diagnostic.h"

namespace songpack {

/// A file as the browser hands it over: its path below what was dropped or picked ("data/
/// !flist", "songs/march.h", or a bare name), and its bytes.
struct IncomingFile {
  std::string path;
  std::string bytes;
};

/// What was taken in, a line for each file or song: "<path>: <what happened>", or what the
/// import said, as data; a problem when something was left out.
struct IntakeMessage {
  IntakeMessage(std::string text_in, bool problem_in = false)
      : text(std::move(text_in)), problem(problem_in) {}
  IntakeMessage(Diagnostic said, bool problem_in)
      : problem(problem_in), diagnostic(std::move(said)) {}

  std::string text;  // when the page says it; empty when the import did
  bool problem = false;
  std::optional<Diagnostic> diagnostic;
};
}  // namespace songpack
