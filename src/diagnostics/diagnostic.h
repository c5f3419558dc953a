// What the engine tells its user, as data: each message with the file, line and column it is
// about, how grave it is, the rule that gave it, its words, and the library slot it concerns
// when there is one. The packer, the checks and the import make these; a command line prints
// each in the compilers' form (format_diagnostic), the page shows each beside its slot.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace songpack {

enum class Severity {
  Error,    // what was asked was not done, for this song or file or the whole run
  Warning,  // done, but probably not as meant, or not as the source has it
  Note,     // how it was done: the voice taken, the tempo chosen, the figures
};

struct Diagnostic {
  Diagnostic() = default;
  Diagnostic(Severity severity_in, std::string file_in, size_t line_in, size_t column_in,
             std::string text_in, std::string rule_in = "",
             std::optional<size_t> slot_in = std::nullopt)
      : severity(severity_in),
        file(std::move(file_in)),
        line(line_in),
        column(column_in),
        text(std::move(text_in)),
        rule(std::move(rule_in)),
        slot(slot_in) {}

  Severity severity = Severity::Note;
  std::string file;            // the file the message is about; may be empty
  size_t line = 0;             // from 1; 0 when the message is about no line
  size_t column = 0;           // from 1, in bytes; 0 when it is about the whole line
  std::string text;            // lower case, no final period
  std::string rule;            // a short name of the rule or check that gave it; may be empty
  std::optional<size_t> slot;  // the library slot (or list line, from 0) it is about
};

/// "file:line:column: warning: text", with the pieces that are there; the file made safe
/// for a terminal. Errors carry no word of their own, as the tools' messages do.
std::string format_diagnostic(const Diagnostic& diagnostic);

/// Whether any of `diagnostics` is an error.
bool has_error(const std::vector<Diagnostic>& diagnostics);

}  // namespace songpack
