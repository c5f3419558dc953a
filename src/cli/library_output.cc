#include "cli/library_output.h"

#include "io/overwrite_check.h"

namespace songpack {

int refuse_output_over_library(CommandContext& context, const std::string& output,
                               const std::string& library_path, const char* what) {
  WritingIo* writing = context.io.writing;
  if (writing == nullptr) return SONGLIB_OK;  // files that only this run reaches
  FileSystem& files = writing->files;
  const FileIdentity library = files.identify_input(library_path);
  if (output == "-") {
    if (!would_overwrite(files.identify_standard_output(), library)) return SONGLIB_OK;
    return context.fail(overwrite_refusal("standard output", what, "the library", library_path)
                            .with("; nothing written")
                            .message());
  }
  Status apart = output_apart_from_input(files, output, ReplaceOptions{false, true}, what,
                                         library_path, "the library");
  return apart.is_ok() ? SONGLIB_OK : context.fail(apart.message());
}

}  // namespace songpack
