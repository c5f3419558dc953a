#include "import/abc_key.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace songpack {
namespace {

// The fifths of each letter's major key: c 0, d 2, e 4, f -1, g 1, a 3, b 5.
constexpr int LETTER_FIFTHS[7] = {0, 2, 4, -1, 1, 3, 5};
// The order sharps are added in, and flats: f c g d a e b, as letter indices.
constexpr int SHARP_ORDER[7] = {3, 0, 4, 1, 5, 2, 6};

struct Mode {
  const char* name;  // its first three letters
  int fifths;        // from the major key of its root
};
constexpr Mode MODES[] = {{"maj", 0},  {"ion", 0},  {"min", -3}, {"aeo", -3}, {"mix", -1},
                          {"dor", -2}, {"phr", -4}, {"lyd", 1},  {"loc", -5}};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ' ' || c == '\t')) {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

std::array<int, 7> of_fifths(int fifths) {
  std::array<int, 7> accidentals{};
  for (int i = 0; i < 7 && i < fifths; ++i) accidentals[SHARP_ORDER[i]] = 1;
  for (int i = 0; i < 7 && i < -fifths; ++i) accidentals[SHARP_ORDER[6 - i]] = -1;
  return accidentals;
}

// "^f", "__b", "=c": an accidental given one by one. Returns false for another word.
bool read_accidental(const std::string& word, std::array<int, 7>* accidentals) {
  size_t i = 0;
  int change = 0;
  while (i < word.size() && (word[i] == '^' || word[i] == '_' || word[i] == '=')) {
    change += word[i] == '^' ? 1 : word[i] == '_' ? -1 : 0;
    ++i;
  }
  if (i == 0 || i + 1 != word.size() || abc_letter_index(word[i]) < 0) return false;
  (*accidentals)[abc_letter_index(word[i])] = change;
  return true;
}

// A key's root and mode at the start of `word` ("F#m", "Bbmix", "D"), or nothing.
std::optional<int> key_fifths(const std::string& word, size_t* mode_at) {
  if (word.empty() || word[0] < 'A' || word[0] > 'G') return std::nullopt;
  int fifths = LETTER_FIFTHS[abc_letter_index(word[0])];
  size_t i = 1;
  if (i < word.size() && word[i] == '#') {
    fifths += 7;
    ++i;
  } else if (i < word.size() && word[i] == 'b') {
    fifths -= 7;
    ++i;
  }
  *mode_at = i;
  return fifths;
}

std::optional<int> mode_fifths(std::string_view text) {
  std::string name = lower(text);
  if (name == "m") return -3;
  if (name.size() < 3) return std::nullopt;
  for (const Mode& mode : MODES) {
    if (name.compare(0, 3, mode.name) == 0) return mode.fifths;
  }
  return std::nullopt;
}

// A clef by its name: treble, bass, alto, tenor, perc or none, with its line and an octave
// mark after it ("treble-8", "bass3").
bool is_clef(const std::string& word) {
  for (const char* name : {"treble", "bass", "alto", "tenor", "perc", "none"}) {
    if (word.rfind(name, 0) == 0) {
      std::string rest = word.substr(std::string(name).size());
      return rest.find_first_not_of("0123456789+-") == std::string::npos;
    }
  }
  return false;
}

// The octaves a clef's mark moves what is played: "-8" one down, "+15" two up.
int clef_octave(const std::string& clef) {
  for (const auto& [mark, octaves] : std::initializer_list<std::pair<const char*, int>>{
           {"-8", -1}, {"+8", 1}, {"-15", -2}, {"+15", 2}}) {
    const std::string suffix = mark;
    if (clef.size() > suffix.size() &&
        clef.compare(clef.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return octaves;
    }
  }
  return 0;
}

}  // namespace

int abc_letter_index(char letter) {
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'c':
      return 0;
    case 'd':
      return 1;
    case 'e':
      return 2;
    case 'f':
      return 3;
    case 'g':
      return 4;
    case 'a':
      return 5;
    case 'b':
      return 6;
  }
  return -1;
}

AbcKeyRead read_abc_key(std::string_view text, const AbcKey& before) {
  AbcKeyRead read;
  read.key = before;
  std::vector<std::string> parts = words(text);
  auto ignore = [&](const std::string& word) {
    read.ignored += (read.ignored.empty() ? "" : " ") + word;
  };
  size_t i = 0;
  if (i < parts.size()) {
    const std::string& first = parts[i];
    size_t mode_at = 0;
    if (lower(first) == "none") {
      read.key.accidentals = {};
      ++i;
    } else if (first == "HP" || first == "Hp") {
      read.key.accidentals = of_fifths(2);
      ++i;
    } else if (std::optional<int> fifths = key_fifths(first, &mode_at)) {
      int mode = 0;
      if (mode_at < first.size()) {
        std::optional<int> attached = mode_fifths(first.substr(mode_at));
        if (!attached) {
          ignore(first);
        } else {
          mode = *attached;
        }
      } else if (i + 1 < parts.size() && mode_fifths(parts[i + 1])) {
        mode = *mode_fifths(parts[++i]);
      }
      read.key.accidentals = of_fifths(*fifths + mode);
      ++i;
    }
  }
  for (; i < parts.size(); ++i) {
    const std::string& word = parts[i];
    const std::string folded = lower(word);
    size_t equals = word.find('=');
    if (folded == "exp") {
      read.key.accidentals = {};
    } else if (read_accidental(word, &read.key.accidentals)) {
      continue;
    } else if (equals != std::string::npos && equals > 0) {
      std::string name = folded.substr(0, equals);
      std::string value = word.substr(equals + 1);
      char* end = nullptr;
      long number = std::strtol(value.c_str(), &end, 10);
      bool whole = !value.empty() && *end == '\0';
      if (name == "clef") {
        read.key.clef_octave = clef_octave(lower(value));
      } else if (name == "transpose" && whole) {
        read.key.transpose = static_cast<int>(number);
      } else if (name == "octave" && whole) {
        read.key.octave = static_cast<int>(number);
      } else if (name != "middle" && name != "m" && name != "stafflines" && name != "name" &&
                 name != "nm" && name != "subname" && name != "snm" && name != "stem" &&
                 name != "staffscale" && name != "cue") {
        ignore(word);
      }
    } else if (is_clef(folded)) {
      read.key.clef_octave = clef_octave(folded);
    } else {
      ignore(word);
    }
  }
  return read;
}

}  // namespace songpack
