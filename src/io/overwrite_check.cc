#include "io/overwrite_check.h"

namespace songpack {

bool would_overwrite(const FileIdentity& output, const FileIdentity& input) {
  return output == input && !(output.character_device && input.character_device);
}

Status overwrite_refusal(std::string_view output_path, std::string_view output_what,
                         std::string_view input_what, std::string_view input_path) {
  return Status::error_in(std::string(output_path), std::string(output_what) + " would overwrite " +
                                                        std::string(input_what) + " " +
                                                        printable(input_path));
}

Status output_apart_from_input(FileSystem& files, const std::string& output,
                               const ReplaceOptions& options, std::string_view output_what,
                               const std::string& input, std::string_view input_what) {
  if (!would_overwrite(files.identify_output(output, options), files.identify_input(input))) {
    return Status::ok();
  }
  return overwrite_refusal(output, output_what, input_what, input).with("; nothing written");
}

}  // namespace songpack
