#include "pack/build_report.h"

namespace songpack {

bool BuildReport::stop(const Status& status) {
  console_.report(status.message());
  return false;
}

void BuildReport::warn(const std::string& message) {
  console_.report(message);
  ++warnings_;
}

void BuildReport::source_warnings(const std::string& source_path,
                                  const std::vector<SourceWarning>& warnings) {
  if (warnings.empty()) return;
  ++songs_warned_;
  for (const SourceWarning& warning : warnings) {
    warn(printable(source_path) + ":" + std::to_string(warning.line) +
         ": warning: " + warning.message);
  }
}

void BuildReport::song_failed(const Status& problem) {
  songs_failed_ = true;
  console_.report(problem.message() + "; packed as an empty song");
}

std::string BuildReport::library_name() const {
  return options_.library_to_output ? "standard output" : options_.library_path;
}

std::string BuildReport::nothing_written() const {
  if (options_.library_to_output) return "nothing written";
  return printable(options_.library_path) + " left as it was";
}

Status BuildReport::left_as_it_was(const std::string& what) const {
  return Status::error(what + "; " + nothing_written());
}

void BuildReport::summary(size_t songs_listed) {
  if (songs_warned_ == 0) return;
  console_.report("warning: " + std::to_string(songs_warned_) + " of " +
                  std::to_string(songs_listed) + " songs may not be what you meant");
}

}  // namespace songpack
