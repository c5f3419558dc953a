#include "pack/build_driver.h"

#include "io/open_files.h"
#include "pack/build_context.h"
#include "pack/kept_texts_writing.h"
#include "pack/library_commit.h"
#include "pack/output_overlap.h"
#include "pack/sizing_pass.h"
#include "pack/writing_pass.h"

namespace songpack {

ByteFile BuildContext::open_library() {
  int error = 0;
  std::unique_ptr<File> file = library->open(&error);
  if (!file) return ByteFile::failed(report.library_name(), "cannot open", error);
  return ByteFile(std::move(file), report.library_name());
}

int build_library(FileSystem& files, Console& console, const BuildOptions& options,
                  std::vector<Diagnostic>* diagnostics) {
  BuildContext build(files, console, options, diagnostics);
  const bool built =
      outputs_apart_from_list(build) && run_sizing_pass(build) &&
      outputs_apart_from_sources(build) &&
      (options.read_sources_once ? write_kept_texts(build) : run_writing_pass(build)) &&
      commit_library(build);
  bool output_failed = false;
  if (built && options.show_list_lines) {
    console.print_text(CLOSING_TEXT, false);
    console.print_text(options.library_path, true);
  }
  console.flush_output();
  if (built && console.output_error() != 0 && !options.library_to_output) {
    output_failed = true;
    build.report.say(
        failure_diagnostic(io_error("standard output", "cannot write", console.output_error())));
  }
  if (!built) close_all_files();
  build.report.summary(build.songs_listed);
  if (!built) {
    // A window of its own closes as the tool ends: the message must stay there to be read.
    if (options.wait_for_key && console.window_of_its_own()) console.wait_for_key();
    return EXIT_FAILED;
  }
  if (options.wait_for_key) console.wait_for_key();
  return build.report.songs_failed() || output_failed ? EXIT_FAILED : EXIT_OK;
}

}  // namespace songpack
