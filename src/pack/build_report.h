// What a build says: its messages on standard error, the warnings it counts, and the words
// for what a run that stops leaves behind. Every phase of the build reports through one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "extract/source_warning.h"
#include "io/console.h"
#include "io/status.h"
#include "pack/build_options.h"

namespace songpack {

class BuildReport {
 public:
  BuildReport(Console& console, const BuildOptions& options)
      : console_(console), options_(options) {}

  /// Says `message` as it is.
  void say(const std::string& message) { console_.report(message); }
  /// Says why the run stops. Returns false, for the phase to return.
  bool stop(const Status& status);
  /// Says a warning and counts it.
  void warn(const std::string& message);
  /// Says each warning about a source, in the compilers' form, and counts the song once.
  void source_warnings(const std::string& source_path, const std::vector<SourceWarning>& warnings);
  /// Says the problem of a song that is packed empty, and remembers that one failed.
  void song_failed(const Status& problem);
  /// Remembers a failure that was said, which makes the exit status 1 after a whole run.
  void mark_failed() { songs_failed_ = true; }

  /// The library as messages name it: its path, or standard output.
  std::string library_name() const;
  /// What a run that stops leaves: the old library, or nothing on standard output.
  std::string nothing_written() const;
  /// `what`, and that the library was left as it was.
  Status left_as_it_was(const std::string& what) const;

  /// The closing count of the songs warned about, when there were any.
  void summary(size_t songs_listed);

  size_t warnings() const { return warnings_; }
  bool songs_failed() const { return songs_failed_; }

 private:
  Console& console_;
  const BuildOptions& options_;
  size_t warnings_ = 0;
  size_t songs_warned_ = 0;
  bool songs_failed_ = false;
};

}  // namespace songpack
