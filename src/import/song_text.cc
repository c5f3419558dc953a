#include "import/song_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace songpack {
namespace {

constexpr int DURATIONS[] = {4, 8, 16, 2, 32, 1};  // in the order ties are settled
constexpr int OCTAVES[] = {5, 6, 4, 7, 8};
constexpr const char* LETTERS[] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"};

constexpr size_t LETTER_SIZES[] = {1, 2, 1, 2, 1, 1, 2, 1, 2, 1, 2, 1};

size_t digits(int value) { return value >= 10 ? 2 : 1; }

}  // namespace

bool is_classic_tempo(int tempo) {
  for (int classic : CLASSIC_TEMPOS) {
    if (classic == tempo) return true;
  }
  return false;
}

int nearest_classic_tempo(double tempo, int fastest) {
  int best = CLASSIC_TEMPOS[0];
  double best_distance = INFINITY;
  for (int classic : CLASSIC_TEMPOS) {
    if (classic > fastest) break;
    double distance = std::fabs(std::log(classic / tempo));
    if (distance < best_distance) {
      best = classic;
      best_distance = distance;
    }
  }
  return best;
}

std::string note_text(const RtttlNote& note, int default_duration, int default_octave) {
  std::string text;
  if (note.duration != default_duration) text = std::to_string(note.duration);
  if (note.semitone < 0) {
    text += 'p';
  } else {
    text += LETTERS[note.semitone];
    if (note.octave != default_octave) text += std::to_string(note.octave);
  }
  if (note.dotted) text += '.';
  return text;
}

std::string song_text(const RtttlSong& song) {
  std::string text;
  text.reserve(song_text_size(song));  // held by the import for every song: no room to spare
  text += song.name + ":d=" + std::to_string(song.default_duration) +
          ",o=" + std::to_string(song.default_octave) + ",b=" + std::to_string(song.tempo) + ":";
  for (size_t i = 0; i < song.notes.size(); ++i) {
    if (i) text += ',';
    text += note_text(song.notes[i], song.default_duration, song.default_octave);
  }
  return text;
}

size_t song_text_size(const RtttlSong& song) {
  // "name:d=N,o=N,b=N:" and a comma between notes.
  size_t size = song.name.size() + 11 + digits(song.default_duration) +
                std::to_string(song.tempo).size() +
                (song.notes.empty() ? 0 : song.notes.size() - 1);
  for (const RtttlNote& note : song.notes) {
    if (note.duration != song.default_duration) size += digits(note.duration);
    size += note.semitone < 0 ? 1 : LETTER_SIZES[note.semitone];
    if (note.semitone >= 0 && note.octave != song.default_octave) size += 1;
    if (note.dotted) size += 1;
  }
  return size;
}

void choose_defaults(RtttlSong* song) {
  size_t best_cost = SIZE_MAX;
  for (int duration : DURATIONS) {
    size_t cost = digits(duration);
    for (const RtttlNote& note : song->notes) {
      if (note.duration != duration) cost += digits(note.duration);
    }
    if (cost < best_cost) {
      best_cost = cost;
      song->default_duration = duration;
    }
  }
  // Each note in another octave costs its octave digit; then the dotted ones among them.
  size_t best_digits = SIZE_MAX;
  size_t best_dotted = SIZE_MAX;
  for (int octave : OCTAVES) {
    size_t digit_count = 0;
    size_t dotted = 0;
    for (const RtttlNote& note : song->notes) {
      if (note.semitone < 0 || note.octave == octave) continue;
      ++digit_count;
      if (note.dotted) ++dotted;
    }
    if (digit_count < best_digits || (digit_count == best_digits && dotted < best_dotted)) {
      best_digits = digit_count;
      best_dotted = dotted;
      song->default_octave = octave;
    }
  }
}

std::string cut_name(std::string_view name, size_t size) {
  if (name.size() <= size) return std::string(name);
  // Back up over continuation bytes (10xxxxxx) to the start of the cut sequence.
  size_t end = size;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return std::string(name.substr(0, end));
}

std::string cut_song_name(std::string_view name, size_t size) {
  if (name.size() <= size) return std::string(name);
  std::string cut = cut_name(name, size);
  while (!cut.empty() && (cut.back() == ' ' || cut.back() == '\t' ||
                          std::ispunct(static_cast<unsigned char>(cut.back())))) {
    cut.pop_back();
  }
  return cut.empty() ? "song" : cut;
}

std::string folded_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

std::string unique_song_name(const std::string& name, size_t size,
                             const std::set<std::string>& taken) {
  if (!taken.count(folded_name(name))) return name;
  for (int n = 2;; ++n) {
    const std::string suffix = " " + std::to_string(n);
    std::string base = name;
    if (name.size() <= size) base = cut_song_name(name, size - std::min(size, suffix.size()));
    std::string candidate = base + suffix;
    if (!taken.count(folded_name(candidate))) return candidate;
  }
}

std::string clean_song_name(std::string_view name) {
  std::string clean;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == ':') c = '-';
    if (c == '\t') c = ' ';
    // The notation's separators, and what header_unsafe_byte() refuses.
    bool unsafe = c == '"' || c == ';' || c == '\\' || (static_cast<unsigned char>(c) < 0x20) ||
                  c == 0x7F || (c == '?' && !clean.empty() && clean.back() == '?');
    clean += unsafe ? '_' : c;
  }
  size_t start = clean.find_first_not_of(' ');
  size_t end = clean.find_last_not_of(' ');
  return start == std::string::npos ? "song" : clean.substr(start, end - start + 1);
}

}  // namespace songpack
