#include "pack/library_commit.h"

#include <string>

#include "pack/depfile.h"

namespace songpack {
namespace {

constexpr size_t COPY_BLOCK_SIZE = 64 * 1024;

// The whole library, once written, to standard output.
bool write_to_output(BuildContext& build) {
  ByteFile library = build.open_library();
  std::string block(COPY_BLOCK_SIZE, '\0');
  for (;;) {
    size_t got = library.read(block.data(), block.size());
    if (!library.status().is_ok()) return build.report.stop(library.status());
    if (got == 0) break;
    build.console.write_output(std::string_view(block.data(), got));
  }
  library.close();
  if (build.console.output_error() != 0) {
    return build.report.stop(
        io_error("standard output", "cannot write", build.console.output_error()));
  }
  return true;
}

}  // namespace

bool commit_library(BuildContext& build) {
  const BuildOptions& options = build.options;
  BuildReport& report = build.report;
  if (options.strict && (report.warnings() > 0 || report.songs_failed())) {
    return report.stop(
        report.left_as_it_was(Status::error("--strict counts what was said above as errors")));
  }
  if (options.library_to_output) {
    if (!write_to_output(build)) return false;
  } else {
    bool placed = false;
    Status committed = commit_replacement(*build.library, options.library_path, &placed);
    if (!committed.is_ok() && !placed) return report.stop(committed);
    if (!committed.is_ok()) {  // in place; only its folder's sync failed
      report.say(failure_diagnostic(committed));
      report.mark_failed();
    }
  }
  if (!options.depfile_path.empty()) {
    const DepfileRule rule = depfile_rule(options.library_path, options.list_path, build.sources,
                                          build.files.backslash_separates_folders());
    // The library is written: a name left out makes the run fail, not the library.
    for (const UnnamedPath& unnamed : rule.left_out) {
      report.say(
          {Severity::Error, unnamed.path, 0, 0,
           "cannot be named in a depfile: " + unnamed.why +
               (rule.text.empty() ? "; no depfile written"
                                  : "; " + printable(options.depfile_path) + " leaves it out")});
      report.mark_failed();
    }
    if (!rule.text.empty()) {
      Status written = write_depfile(build.files, options.depfile_path, rule.text);
      if (!written.is_ok()) return report.stop(written);
    }
  }
  if (options.keep_scratch) {
    Status kept = build.scratch.keep();
    if (!kept.is_ok()) {
      report.say(failure_diagnostic(kept));
      report.mark_failed();
    }
  }
  return true;
}

}  // namespace songpack
