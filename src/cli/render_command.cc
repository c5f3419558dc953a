// songlib render: a song as a buzzer plays it, into a WAV file or standard output, or drawn
// as a piano roll in SVG; a group's voices together, mixed, or drawn each in its colour
// (render/song_render.h).
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "cli/commands.h"
#include "cli/library_output.h"
#include "cli/loaded_library.h"
#include "cli/option_words.h"
#include "io/whole_file.h"
#include "notation/wav_render.h"
#include "render/render_limits.h"
#include "render/song_render.h"

namespace songpack {
namespace {

// Whether `path` ends in `suffix`, in any case.
bool has_suffix(const std::string& path, const char* suffix) {
  std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == suffix;
}

struct RenderRequest {
  RenderOptions options;
  double max_seconds = DEFAULT_MAX_RENDER_SECONDS;
  std::string output;
  std::vector<std::string> operands;
  /// The note listing instead of a sound or a picture: as text, or as JSON.
  bool notes = false;
  bool json = false;
  int voice = 0;  // of a group, alone; 0 for the whole group
};

// Reads the command's words. Returns nothing to go on, or the status to end with after the
// help or a usage error.
std::optional<int> read_render_arguments(const std::vector<std::string>& args,
                                         CommandContext& context, RenderRequest* request) {
  std::string rate = "44100", wave = "square", max_length = "3600", voice;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    OptionValue given = option_values(args, &i,
                                      {{"-o", &request->output},
                                       {"--rate", &rate},
                                       {"--wave", &wave},
                                       {"--max-length", &max_length},
                                       {"--voice", &voice}});
    if (given == OptionValue::Missing) return context.usage("render: '" + arg + "' needs a value");
    if (given == OptionValue::Given) continue;
    if (std::optional<int> end = context.common_option(arg)) return *end;
    if (arg == "--notes" || arg == "--json") {
      request->notes = true;
      request->json = request->json || arg == "--json";
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-' && arg != "--") return context.unknown_option(arg);
    if (arg != "--") request->operands.push_back(arg);
  }
  char* rate_end = nullptr;
  long samples = std::strtol(rate.c_str(), &rate_end, 10);
  if (rate.empty() || *rate_end != '\0' || samples < 8000 || samples > 192000) {
    return context.usage("render: --rate takes 8000 to 192000 samples a second");
  }
  request->options.rate = static_cast<int>(samples);
  if (wave != "square" && wave != "sine") return context.usage("render: --wave is square or sine");
  request->options.wave = wave == "sine" ? Wave::Sine : Wave::Square;
  char* length_end = nullptr;
  request->max_seconds = std::strtod(max_length.c_str(), &length_end);
  if (max_length.empty() || *length_end != '\0' || !(request->max_seconds > 0) ||
      !std::isfinite(request->max_seconds)) {
    return context.usage("render: --max-length takes a number of seconds greater than 0");
  }
  if (!voice.empty()) {
    if (voice.size() != 1 || voice[0] < '1' || voice[0] > '9') {
      return context.usage("render: --voice takes a voice's number, 1 to 9");
    }
    request->voice = voice[0] - '0';
  }
  if (request->operands.empty()) return context.usage("render: which song? give a slot or a name");
  if (request->operands.size() > 2) return context.usage("render: too many arguments");
  const std::string& output = request->output;
  if (request->notes) return std::nullopt;  // to any file, or to standard output
  // A device or a FIFO (/dev/null, /dev/stdout) has no suffix to say the format: it gets a WAV.
  WritingIo* writing = context.io.writing;
  const bool in_place =
      writing != nullptr && writing->files.writes_in_place(output, ReplaceOptions{false, true});
  if (output != "-" && !in_place && !has_suffix(output, ".svg") && !has_suffix(output, ".wav")) {
    return context.usage(
        "render: give -o a file ending in .wav or .svg, or - for a WAV on standard output");
  }
  return std::nullopt;
}

}  // namespace

int run_render(const std::vector<std::string>& args, CommandContext& context) {
  RenderRequest request;
  if (std::optional<int> end = read_render_arguments(args, context, &request)) return *end;
  WritingIo* writing = context.io.writing;
  if (writing == nullptr) return context.fail("render is not available here");
  const std::string& output = request.output;
  if (output == "-" && !request.notes && writing->output_is_terminal) {
    return context.usage(
        "render: standard output is a terminal; give -o a file, or redirect the output");
  }
  LoadedLibrary library;
  const std::vector<std::string>& operands = request.operands;
  if (!load_library(context, operands.size() > 1 ? operands[1] : DEFAULT_LIBRARY, &library)) {
    return SONGLIB_FAILED;
  }
  PieceToRender piece;
  Status located = find_piece_to_render(library, operands[0], request.voice, &piece);
  if (!located.is_ok()) return context.fail(located.message());
  const bool svg = has_suffix(output, ".svg");
  const char* what = request.notes ? "the note listing" : svg ? "the piano roll" : "the WAV";
  if (int refused =
          refuse_output_over_library(context, output.empty() ? "-" : output, library.path, what)) {
    return refused;
  }
  Status readable = read_piece_to_render(library, &piece);
  if (!readable.is_ok()) return context.fail(readable.message());
  if (request.notes) {
    const std::string listing = piece_note_listing(piece, request.json);
    if (output.empty() || output == "-") {
      context.io.out << listing;
      context.io.out.flush();
      return context.io.out ? SONGLIB_OK : context.fail("standard output: cannot write");
    }
    Status written =
        write_whole_file(writing->files, output, [&](ByteFile& file) { file.write(listing); });
    return written.is_ok() ? SONGLIB_OK : context.fail(written.message());
  }
  if (!svg) {
    Status allowed = piece_wav_allowed(library, piece, request.options, request.max_seconds);
    if (!allowed.is_ok()) return context.fail(allowed.message());
  }
  if (output == "-") {
    std::ostream& out = context.io.out;
    write_piece_wav(piece, request.options, [&](std::string_view bytes) {
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    out.flush();
    return out ? SONGLIB_OK : context.fail("standard output: cannot write");
  }
  Status written = write_whole_file(writing->files, output, [&](ByteFile& file) {
    if (svg) {
      file.write(piece_piano_roll(piece));
    } else {
      write_piece_wav(piece, request.options, [&](std::string_view bytes) { file.write(bytes); });
    }
  });
  return written.is_ok() ? SONGLIB_OK : context.fail(written.message());
}

}  // namespace songpack
