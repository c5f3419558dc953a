// songlib pack: the packer for build systems. It builds the same library as songpack, with
// the same engine, but takes its folder, list and output from options, never waits for a
// key, writes no tmp.txt and prints nothing when all went well.
#include "cli/command_context.h"
#include "cli/commands.h"
#include "cli/option_words.h"
#include "extract/c_string_extraction.h"
#include "io/path_names.h"
#include "io/status.h"
#include "pack/build_driver.h"

namespace songpack {
namespace {

// `path` as seen from where the tool runs, for a path given relative to `folder`.
std::string under(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.empty() || path[0] == '/' || path[0] == '\\') return path;
  return folder + (folder.back() == '/' ? "" : "/") + path;
}

}  // namespace

int run_pack(const std::vector<std::string>& args, CommandContext& context) {
  for (const std::string& word : args) {
    if (std::optional<int> end = context.common_option(word)) return *end;
  }
  BuildOptions options;
  options.program = "songlib";
  options.show_list_lines = false;
  options.wait_for_key = false;
  options.keep_scratch = false;
  options.read_sources_once = true;
  std::string folder, list = SONG_LIST_PATH, output = LIBRARY_PATH, depfile, macro;
  auto usage = [&](const std::string& problem) { return context.usage("pack: " + problem); };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    OptionValue given = option_values(args, &i,
                                      {{"-C", &folder},
                                       {"-l", &list},
                                       {"-o", &output},
                                       {"--depfile", &depfile},
                                       {"-D", &macro},
                                       {"-U", &macro}});
    if (given == OptionValue::Missing) return usage("'" + arg + "' needs a value");
    if (given == OptionValue::Given && (arg[1] == 'D' || arg[1] == 'U')) {
      // -D NAME[=VALUE], -DNAME, -U NAME: the macros a compiler would be given.
      MacroOption option;
      std::string problem;
      if (!read_macro_option(arg[1], macro, &option, &problem)) return usage(problem);
      options.macros.push_back(std::move(option));
    }
    if (given == OptionValue::Given) continue;
    if (arg == "-v") {
      options.verbose = true;
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--c-strings") {
      options.reading = SongReading::CStrings;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return context.unknown_option(arg);
    } else {
      return usage("unexpected '" + printable(arg) + "'");
    }
  }
  // The marker-line rule reads no preprocessor line, which macros could change.
  if (!options.macros.empty() && options.reading != SongReading::CStrings) {
    return usage("-D and -U go with --c-strings");
  }
  WritingIo* io = context.io.writing;
  if (io == nullptr) return context.fail("pack is not available here");
  if (list.empty() || output.empty()) return usage("an empty path names no file");
  options.list_path = under(folder, list);
  options.source_folder = folder_prefix(options.list_path);
  if (output == "-") {
    if (io->output_is_terminal) {
      return usage("standard output is a terminal; give -o a file, or redirect the output");
    }
    if (!depfile.empty()) return usage("--depfile needs a library file, not -o -");
    options.library_to_output = true;
    options.library_path = "-";
    options.work_folder = io->temporary_folder;
    options.scratch_path = io->temporary_folder + "/songlib.scratch";
  } else {
    options.library_path = under(folder, output);
    // The scratch file is made beside the library, on the same file system, and never kept;
    // a device's folder (/dev) is no place for it.
    options.scratch_path =
        io->files.writes_in_place(options.library_path, ReplaceOptions{true, true})
            ? io->temporary_folder + "/songlib.scratch"
            : options.library_path + ".scratch";
  }
  if (!depfile.empty()) options.depfile_path = under(folder, depfile);
  return build_library(io->files, io->console, options);
}

}  // namespace songpack
