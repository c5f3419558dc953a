#include "pack/build_report.h"

namespace songpack {

Diagnostic failure_diagnostic(const Status& status, std::optional<size_t> slot) {
  return {Severity::Error, status.file(), 0, 0, status.what(), "", slot};
}

void BuildReport::say(const Diagnostic& diagnostic) {
  console_.report(format_diagnostic(diagnostic));
  if (kept_ != nullptr) kept_->push_back(diagnostic);
}

bool BuildReport::stop(const Status& status, std::optional<size_t> slot) {
  say(failure_diagnostic(status, slot));
  return false;
}

void BuildReport::warn(Diagnostic warning) {
  warning.severity = Severity::Warning;
  say(warning);
  ++warnings_;
}

void BuildReport::source_warnings(const std::string& source_path,
                                  const std::vector<SourceWarning>& warnings, size_t slot) {
  if (warnings.empty()) return;
  ++songs_warned_;
  for (const SourceWarning& warning : warnings) {
    warn({Severity::Warning, source_path, static_cast<size_t>(warning.line), 0, warning.message,
          warning.rule, slot});
  }
}

void BuildReport::song_failed(const Status& problem, size_t slot) {
  songs_failed_ = true;
  say(failure_diagnostic(problem.with("; packed as an empty song"), slot));
}

std::string BuildReport::library_name() const {
  return options_.library_to_output ? "standard output" : options_.library_path;
}

std::string BuildReport::nothing_written() const {
  if (options_.library_to_output) return "nothing written";
  return printable(options_.library_path) + " left as it was";
}

void BuildReport::say_nothing_written() { say({Severity::Error, "", 0, 0, nothing_written()}); }

Status BuildReport::left_as_it_was(const Status& problem) const {
  return problem.with("; " + nothing_written());
}

void BuildReport::summary(size_t songs_listed) {
  if (songs_warned_ == 0) return;
  say({Severity::Warning, "", 0, 0,
       std::to_string(songs_warned_) + " of " + std::to_string(songs_listed) +
           " songs may not be what you meant"});
}

}  // namespace songpack
