// songlib cat: one song's text on standard output, byte for byte.
#include "cli/commands.h"
#include "cli/flag_arguments.h"
#include "cli/library_output.h"

namespace songpack {

int run_cat(const std::vector<std::string>& args, CommandContext& context) {
  FlagArguments arguments;
  LoadedLibrary library;
  if (std::optional<int> end = start_library_command(args, context, 1, &arguments, &library)) {
    return *end;
  }
  std::optional<FoundSong> song = find_song_text(context, library, arguments.operands[0]);
  if (!song) return SONGLIB_FAILED;
  if (int refused = refuse_output_over_library(context, "-", library.path, "the song's text")) {
    return refused;
  }
  std::ostream& out = context.io.out;
  out.write(song->text.data(), static_cast<std::streamsize>(song->text.size()));
  out.flush();
  return out ? SONGLIB_OK : context.fail("standard output: cannot write");
}

}  // namespace songpack
