// songlib export: one song of a library as a Standard MIDI File, to check it in any MIDI
// tool: format 0, its tempo, each note held for its whole length (midi_writer.h).
#include "cli/commands.h"
#include "cli/library_output.h"
#include "cli/loaded_library.h"
#include "cli/option_words.h"
#include "import/song_import.h"
#include "io/whole_file.h"

namespace songpack {

int run_export(const std::vector<std::string>& args, CommandContext& context) {
  std::string output;
  std::vector<std::string> operands;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_done) {
      OptionValue given = option_value(args, &i, "-o", &output);
      if (given == OptionValue::Missing) return context.usage("export: '-o' needs a value");
      if (given == OptionValue::Given) continue;
      if (std::optional<int> end = context.common_option(arg)) return *end;
      if (arg == "--") {
        options_done = true;
        continue;
      }
      if (arg.size() > 1 && arg[0] == '-') return context.unknown_option(arg);
    }
    operands.push_back(arg);
  }
  if (operands.empty()) return context.usage("export: which song? give a slot or a name");
  if (operands.size() > 2) return context.usage("export: too many arguments");
  if (output.empty()) return context.usage("export: give -o a file for the MIDI file, or -");
  WritingIo* writing = context.io.writing;
  if (writing == nullptr) return context.fail("export is not available here");
  if (output == "-" && writing->output_is_terminal) {
    return context.usage(
        "export: standard output is a terminal; give -o a file, or redirect the output");
  }
  LoadedLibrary library;
  if (!load_library(context, operands.size() > 1 ? operands[1] : DEFAULT_LIBRARY, &library)) {
    return SONGLIB_FAILED;
  }
  if (int broken = require_sound(context, library)) return broken;
  std::optional<FoundSong> song = find_song_text(context, library, operands[0]);
  if (!song) return SONGLIB_FAILED;
  if (int refused = refuse_output_over_library(context, output, library.path, "the MIDI file")) {
    return refused;
  }
  SongExport exported =
      export_song(library.path + ": slot " + std::to_string(song->slot), song->text);
  if (!exported.ok) {
    for (const Diagnostic& message : exported.messages) {
      context.io.err << "songlib: " << format_diagnostic(message) << "; nothing written\n";
    }
    return SONGLIB_FAILED;
  }
  if (output == "-") {
    context.io.out.write(exported.midi.data(), static_cast<std::streamsize>(exported.midi.size()));
    context.io.out.flush();
    return context.io.out ? SONGLIB_OK : context.fail("standard output: cannot write");
  }
  Status written =
      write_whole_file(writing->files, output, [&](ByteFile& file) { file.write(exported.midi); });
  return written.is_ok() ? SONGLIB_OK : context.fail(written.message());
}

}  // namespace songpack
