// songlib list: a row per filled slot, then how full the file is; or the same as JSON.
#include "cli/commands.h"
#include "cli/flag_arguments.h"
#include "library/library_listing.h"

namespace songpack {

int run_list(const std::vector<std::string>& args, CommandContext& context) {
  FlagArguments arguments;
  LoadedLibrary library;
  if (std::optional<int> end = start_library_command(args, context, 0, &arguments, &library)) {
    return *end;
  }
  const LibraryCheck& check = library.check;
  if (arguments.has("--json")) {
    write_listing_json(context.io.out, library.path, library.bytes(), check);
  } else if (check.has_directory) {
    write_listing_table(context.io.out, library.bytes(), check, context.io.terminal_width);
    print_notes(context, library);
  }
  return require_sound(context, library);
}

}  // namespace songpack
