// songlib header: a C header of the library's slots, and with --array the library itself
// (--used-slots: its filled slots alone).
#include "cli/commands.h"
#include "cli/flag_arguments.h"
#include "cli/library_output.h"
#include "library/c_header.h"

namespace songpack {

int run_header(const std::vector<std::string>& args, CommandContext& context) {
  FlagArguments arguments;
  LoadedLibrary library;
  if (std::optional<int> end = start_library_command(args, context, 0, &arguments, &library)) {
    return *end;
  }
  if (int broken = require_sound(context, library)) return broken;
  if (int refused = refuse_output_over_library(context, "-", library.path, "the header")) {
    return refused;
  }
  HeaderOptions options;
  options.progmem = arguments.has("--progmem");
  options.used_slots = arguments.has("--used-slots");
  options.array = options.progmem || options.used_slots || arguments.has("--array");
  write_c_header(context.io.out, library.path, library.bytes(), library.check, options);
  return SONGLIB_OK;
}

}  // namespace songpack
