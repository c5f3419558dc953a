#include "cli/import_arguments.h"

#include <algorithm>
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
constexpr long MOST_VOICES = 9;

// An option that takes a value, and whether it was given: the last value, and every value
// of an option that may be given again.
struct ValueOption {
  explicit ValueOption(const char* option) : name(option) {}
  const char* name;
  std::string value;
  std::vector<std::string> values;
  bool given = false;
};

// The words of every value of `option`, each split at its commas: "--track 2,3 --track 5"
// gives 2, 3 and 5.
std::vector<std::string> listed_words(const ValueOption& option) {
  std::vector<std::string> words;
  for (const std::string& value : option.values) {
    size_t start = 0;
    for (size_t comma; (comma = value.find(',', start)) != std::string::npos; start = comma + 1) {
      words.push_back(value.substr(start, comma - start));
    }
    words.push_back(value.substr(start));
  }
  return words;
}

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
      tolerance{"--tolerance"}, name{"--name"}, octaves{"--octaves"}, abc_voice{"--voice"},
      voices{"--voices"};
  ValueOption* const valued[] = {&folder,  &list,      &track,     &channel,   &reduce,
                                 &tempo,   &fastest,   &max_notes, &tolerance, &name,
                                 &octaves, &abc_voice, &voices};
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
        option->values.push_back(option->value);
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
  if (voices.given) {
    if (!whole_number(voices.value, 1, MOST_VOICES, &number)) {
      return usage("--voices takes 1 to 9 voices");
    }
    options.voices = static_cast<size_t>(number);
  }
  // The parts, each a track, a channel or both: --track and --channel give them in order,
  // each word a part, or one word for every part.
  const std::vector<std::string> tracks = listed_words(track), channels = listed_words(channel);
  const std::vector<std::string> abc_voices = listed_words(abc_voice);
  const size_t part_count = std::max(tracks.size(), channels.size());
  if (options.voices < 2 && (part_count > 1 || abc_voices.size() > 1)) {
    return usage(
        "--track, --channel and --voice take one part each; --voices N takes several, in order");
  }
  if (tracks.size() > 1 && channels.size() > 1 && tracks.size() != channels.size()) {
    return usage("--track gives " + std::to_string(tracks.size()) + " parts and --channel " +
                 std::to_string(channels.size()) + ": give as many of each, or one of either");
  }
  if (std::max(part_count, abc_voices.size()) > options.voices) {
    return usage("--voices " + std::to_string(options.voices) + " takes at most " +
                 std::to_string(options.voices) +
                 " parts: " + std::to_string(std::max(part_count, abc_voices.size())) + " given");
  }
  for (size_t i = 0; i < part_count; ++i) {
    VoiceSelector voice;
    if (!tracks.empty()) {
      if (!whole_number(tracks[tracks.size() == 1 ? 0 : i], 1, MOST_TRACKS, &number)) {
        return usage("--track takes a track's number, the first being 1");
      }
      voice.kind = VoiceKind::Track;
      voice.track = static_cast<size_t>(number);
    }
    if (!channels.empty()) {
      if (!whole_number(channels[channels.size() == 1 ? 0 : i], 1, 16, &number)) {
        return usage("--channel takes 1 to 16");
      }
      voice.kind = tracks.empty() ? VoiceKind::Channel : VoiceKind::TrackAndChannel;
      voice.channel = static_cast<int>(number);
    }
    options.parts.push_back(voice);
  }
  if (!options.parts.empty()) options.voice = options.parts.front();
  if (options.voices < 2) options.parts.clear();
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
  for (const std::string& id : abc_voices) {
    if (id.empty()) return usage("--voice takes an ABC voice's id or number");
  }
  if (!abc_voices.empty()) options.abc_voice = abc_voices.front();
  if (options.voices >= 2) options.abc_voices = abc_voices;
  if (octaves.given) {
    if (octaves.value != "move" && octaves.value != "omit") {
      return usage("--octaves is move or omit");
    }
    options.octave_fit = octaves.value == "move" ? OctaveFit::Transpose : OctaveFit::Omit;
  }
  return std::nullopt;
}

}  // namespace songpack
