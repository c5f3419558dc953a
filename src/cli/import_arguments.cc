#include "cli/import_arguments.h"

#include <cstdlib>

#include "cli/option_words.h"
#include "io/path_names.h"
#include "io/status.h"

namespace songpack {
namespace {

// The longest track number taken: far more tracks than a file holds.
constexpr long MOST_TRACKS = 65535;
constexpr long MOST_NOTES = 65535;
constexpr double MOST_TOLERANCE_MS = 1000;
constexpr long SLOWEST_TEMPO = 25, FASTEST_TEMPO = 900;

// An option that takes a value, and whether it was given.
struct ValueOption {
  explicit ValueOption(const char* option) : name(option) {}
  const char* name;
  std::string value;
  bool given = false;
};

// `word` as a whole number from `lowest` to `highest`.
bool whole_number(const std::string& word, long lowest, long highest, long* number) {
  if (word.empty() || word.size() > 9) return false;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
  }
  *number = std::strtol(word.c_str(), nullptr, 10);
  return *number >= lowest && *number <= highest;
}

// `word` as a number of milliseconds, with a fraction or without.
bool milliseconds(const std::string& word, double* ms) {
  if (word.empty() || word.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  *ms = std::strtod(word.c_str(), &end);
  return *end == '\0' && *ms >= 0 && *ms <= MOST_TOLERANCE_MS;
}

// Sets where the headers and the list go from -o and --list. Returns a problem, or "".
std::string place_output(const ValueOption& folder, const ValueOption& list,
                         ImportRequest* request) {
  if ((folder.given && folder.value.empty()) || (list.given && list.value.empty())) {
    return "an empty path names no file";
  }
  if (folder.given && list.given &&
      plain_path(folder.value) != plain_path(parent_folder(list.value))) {
    return "-o and --list name different folders: the list's lines name files beside it";
  }
  if (folder.given) request->folder = folder.value;
  if (list.given) request->list_path = list.value;
  if (folder.given && !list.given) request->list_path = path_in(folder.value, "!flist");
  if (list.given && !folder.given) request->folder = parent_folder(list.value);
  return "";
}

}  // namespace

std::string path_in(const std::string& folder, const std::string& name) {
  return join_path(folder, name);
}

std::optional<int> read_import_arguments(const std::vector<std::string>& args,
                                         CommandContext& context, ImportRequest* request) {
  ValueOption folder{"-o"}, list{"--list"}, track{"--track"}, channel{"--channel"},
      reduce{"--reduce"}, tempo{"--tempo"}, fastest{"--fastest"}, max_notes{"--max-notes"},
      tolerance{"--tolerance"}, name{"--name"}, octaves{"--octaves"}, abc_voice{"--voice"};
  ValueOption* const valued[] = {&folder,  &list,      &track,     &channel, &reduce,  &tempo,
                                 &fastest, &max_notes, &tolerance, &name,    &octaves, &abc_voice};
  auto usage = [&](const std::string& problem) { return context.usage("import: " + problem); };
  ImportOptions& options = request->import;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      request->files.push_back(arg);
      continue;
    }
    OptionValue given = OptionValue::NotThisOption;
    for (ValueOption* option : valued) {
      given = option_value(args, &i, option->name, &option->value);
      if (given == OptionValue::Missing) return usage("'" + arg + "' needs a value");
      if (given == OptionValue::Given) {
        option->given = true;
        break;
      }
    }
    if (given == OptionValue::Given) continue;
    if (std::optional<int> end = context.common_option(arg)) return *end;
    if (arg == "--") {
      options_done = true;
    } else if (arg == "--as-is") {
      options.form = TextForm::AsWritten;
    } else if (arg == "--keep") {
      request->keep = true;
      options.keep_refused = true;
    } else if (arg == "--replace") {
      request->plan.existing = ExistingFiles::Replace;
    } else if (arg == "--keep-names") {
      request->plan.slot_names = SlotNames::Keep;
    } else if (arg == "--keep-silence") {
      options.keep_silence = true;
    } else if (arg == "--dry-run") {
      request->dry_run = true;
    } else if (arg == "--no-wait") {
      request->wait = false;
    } else {
      return context.unknown_option(arg);
    }
  }
  if (request->files.empty()) {
    return usage("which files? give ring tone collections, MIDI files or ABC tunes");
  }
  std::string problem = place_output(folder, list, request);
  if (!problem.empty()) return usage(problem);

  long number = 0;
  VoiceSelector& voice = options.voice;
  if (track.given) {
    if (!whole_number(track.value, 1, MOST_TRACKS, &number)) {
      return usage("--track takes a track's number, the first being 1");
    }
    voice.kind = VoiceKind::Track;
    voice.track = static_cast<size_t>(number);
  }
  if (channel.given) {
    if (!whole_number(channel.value, 1, 16, &number)) return usage("--channel takes 1 to 16");
    voice.kind = track.given ? VoiceKind::TrackAndChannel : VoiceKind::Channel;
    voice.channel = static_cast<int>(number);
  }
  if (reduce.given) {
    if (reduce.value == "highest") {
      options.chords = ChordRule::Highest;
    } else if (reduce.value == "lowest") {
      options.chords = ChordRule::Lowest;
    } else if (reduce.value == "latest") {
      options.chords = ChordRule::Latest;
    } else {
      return usage("--reduce is highest, lowest or latest");
    }
  }
  if (tempo.given) {
    if (!whole_number(tempo.value, SLOWEST_TEMPO, FASTEST_TEMPO, &number)) {
      return usage("--tempo takes 25 to 900 beats a minute");
    }
    options.tempo = static_cast<int>(number);
  }
  if (fastest.given) {
    if (!whole_number(fastest.value, SLOWEST_TEMPO, FASTEST_TEMPO, &number)) {
      return usage("--fastest takes 25 to 900 beats a minute");
    }
    options.fastest_tempo = static_cast<int>(number);
  }
  if (max_notes.given) {
    if (!whole_number(max_notes.value, 0, MOST_NOTES, &number)) {
      return usage("--max-notes takes 0 (no limit) to 65535");
    }
    options.max_notes = static_cast<size_t>(number);
  }
  if (tolerance.given && !milliseconds(tolerance.value, &options.tolerance_ms)) {
    return usage("--tolerance takes 0 to 1000 milliseconds");
  }
  if (name.given) {
    if (name.value.empty()) return usage("--name takes a name for the song");
    options.name = name.value;
  }
  if (abc_voice.given) {
    if (abc_voice.value.empty()) return usage("--voice takes an ABC voice's id or number");
    options.abc_voice = abc_voice.value;
  }
  if (octaves.given) {
    if (octaves.value != "move" && octaves.value != "omit") {
      return usage("--octaves is move or omit");
    }
    options.octave_fit = octaves.value == "move" ? OctaveFit::Transpose : OctaveFit::Omit;
  }
  return std::nullopt;
}

}  // namespace songpack
