#include "diagnostics/diagnostic.h"

#include "io/status.h"

namespace songpack {

std::string format_diagnostic(const Diagnostic& diagnostic) {
  std::string text;
  if (!diagnostic.file.empty()) {
    text = printable(diagnostic.file);
    if (diagnostic.line) text += ":" + std::to_string(diagnostic.line);
    if (diagnostic.line && diagnostic.column) text += ":" + std::to_string(diagnostic.column);
    text += ": ";
  }
  if (diagnostic.severity == Severity::Warning) text += "warning: ";
  if (diagnostic.severity == Severity::Note) text += "note: ";
  return text + diagnostic.text;
}

bool has_error(const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.severity == Severity::Error) return true;
  }
  return false;
}

}  // namespace songpack
