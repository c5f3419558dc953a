// What a build says: its messages, as diagnostics, on standard error in the compilers' form
// and to a caller that keeps them; the warnings it counts; and the words for what a run that
// stops leaves behind. Every phase of the build reports through one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "extract/source_warning.h"
#include "io/console.h"
#include "io/status.h"
#include "pack/build_options.h"

namespace songpack {

class BuildReport {
 public:
  /// Each message goes to `console`, and to `*kept` when it is given.
  BuildReport(Console& console, const BuildOptions& options, std::vector<Diagnostic>* kept)
      : console_(console), options_(options), kept_(kept) {}

  /// Says `diagnostic` as it is.
  void say(const Diagnostic& diagnostic);
  /// A note about no file: "note: text".
  void note(const std::string& text) { say({Severity::Note, "", 0, 0, text}); }
  /// Says why the run stops. Returns false, for the phase to return.
  bool stop(const Status& status, std::optional<size_t> slot = std::nullopt);
  /// Says a warning and counts it.
  void warn(Diagnostic warning);
  /// Says each warning about a source, in the compilers' form, and counts the song once.
  void source_warnings(const std::string& source_path, const std::vector<SourceWarning>& warnings,
                       size_t slot);
  /// Says the problem of a song that is packed empty, and remembers that one failed.
  void song_failed(const Status& problem, size_t slot);
  /// Remembers a failure that was said, which makes the exit status 1 after a whole run.
  void mark_failed() { songs_failed_ = true; }

  /// The library as messages name it: its path, or standard output.
  std::string library_name() const;
  /// What a run that stops leaves: the old library, or nothing on standard output.
  std::string nothing_written() const;
  /// Says that nothing was written, in those words.
  void say_nothing_written();
  /// `problem`, and that the library was left as it was.
  Status left_as_it_was(const Status& problem) const;

  /// The closing count of the songs warned about, when there were any.
  void summary(size_t songs_listed);

  size_t warnings() const { return warnings_; }
  bool songs_failed() const { return songs_failed_; }

 private:
  Console& console_;
  const BuildOptions& options_;
  std::vector<Diagnostic>* kept_;
  size_t warnings_ = 0;
  size_t songs_warned_ = 0;
  bool songs_failed_ = false;
};

/// The diagnostic that says `status`, a failure.
Diagnostic failure_diagnostic(const Status& status, std::optional<size_t> slot = std::nullopt);

}  // namespace songpack
