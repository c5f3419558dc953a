#include "import/ring_tone_repair.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "import/note_lengths.h"
#include "import/song_text.h"
#include "notation/rtttl.h"

namespace songpack {
namespace {

// The notation's own: the parser's range and defaults (rtttl.h).
constexpr int LOWEST_OCTAVE = 4;
constexpr int HIGHEST_OCTAVE = 8;
constexpr int SLOWEST_TEMPO = 25;
constexpr int FASTEST_TEMPO = 900;
constexpr int DEFAULT_DURATION = 4;
constexpr int DEFAULT_OCTAVE = 6;
constexpr int DEFAULT_TEMPO = 63;
constexpr size_t MAX_DIGITS = 4;
constexpr int DURATIONS[] = {1, 2, 4, 8, 16, 32};
// Semitones of the letters a to h from c; h is the b of German names.
constexpr int LETTER_SEMITONES[] = {9, 11, 0, 2, 4, 5, 7, 11};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
bool valid_duration(long value) {
  return std::find(std::begin(DURATIONS), std::end(DURATIONS), value) != std::end(DURATIONS);
}

std::string without_blanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (!is_blank(c)) out += c;
  }
  return out;
}

std::string_view trimmed(std::string_view text, size_t* offset = nullptr) {
  size_t start = 0;
  while (start < text.size() && is_blank(text[start])) ++start;
  size_t end = text.size();
  while (end > start && is_blank(text[end - 1])) --end;
  if (offset) *offset = start;
  return text.substr(start, end - start);
}

bool has_inner_blank(std::string_view text) {
  std::string_view inner = trimmed(text);
  return std::any_of(inner.begin(), inner.end(), is_blank);
}

std::string shown(char c) {
  if (c == '\0') return "the end of the text";
  if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
    return "byte " + std::to_string(static_cast<unsigned char>(c));
  }
  return std::string("'") + c + "'";
}

std::string signed_ms(double us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f ms %s", std::fabs(us) / 1000,
                us >= 0 ? "longer" : "shorter");
  return text;
}

// A length in 64ths as a note's duration and dot; REQUIRES: one of note_lengths().
void set_length(int64_t length, int* duration, bool* dotted) {
  RtttlNote note = note_of_length(length);
  *duration = note.duration;
  *dotted = note.dotted;
}

// The length the notation has nearest to `wanted` 64ths; of two as near, the longer.
int64_t nearest_length(double wanted) {
  int64_t best = 0;
  double best_distance = INFINITY;
  for (int64_t length : note_lengths()) {  // longest first
    double distance = std::fabs(length - wanted);
    if (distance < best_distance) {
      best = length;
      best_distance = distance;
    }
  }
  return best;
}

// The plain duration nearest to `value` by ratio.
int nearest_duration(long value) {
  int best = DURATIONS[0];
  double best_distance = INFINITY;
  for (int duration : DURATIONS) {
    double distance = std::fabs(std::log(static_cast<double>(value) / duration));
    if (distance < best_distance) {
      best = duration;
      best_distance = distance;
    }
  }
  return best;
}

struct Setting {
  size_t at = 0;            // of its first byte in the text
  std::string written;      // without the blanks around it
  std::string key_written;  // the letters before '=' as written
  char key = 0;             // 'd', 'o', 'b', or 0 for another
  long value = 0;
  bool keep = true;  // written out
};

struct Note {
  size_t start = 0, end = 0;  // the piece between its commas, blanks included
  size_t at = 0;              // its first byte that is no blank
  std::string written;        // without the blanks around it
  int duration = 0;           // as written; 0 when none is
  bool dotted = false;
  bool dot_first = false;  // "c.6"
  char letter = 0;         // lower case
  bool capital = false;
  int semitone = -1;            // 0 to 11 from c, -1 for a pause
  int shift = 0;                // octaves the accidental moves it: b# is c of the next one
  int octave = -1;              // its digit, -1 for none
  char accidental = 0;          // as written: '#', '_' or 'b'
  bool rewrite = false;         // written anew rather than as it stands
  double length_change_us = 0;  // of a duration the notation does not have
  int source_octave = -1;       // the octave it sounds in as written
  // As written now.
  int out_duration = 0;
  bool out_dotted = false;
  int out_octave = -1;  // the octave it sounds in
  bool out_digit = false;
  bool to_pause = false;
};

class Repairer {
 public:
  Repairer(std::string_view text, const RepairOptions& options) : text_(text), options_(options) {}

  RepairedSong run() {
    RepairedSong song;
    if (!read()) {
      song.error_position = error_position_;
      song.error = error_;
      return song;
    }
    fix_settings();
    fix_durations();
    fit_octaves();
    tell_notes();
    song.text = write();
    RtttlParse parse = parse_rtttl(song.text);
    if (!parse.ok) {
      // What the reading above missed: refused as the parser refuses it.
      song.error_position = 0;
      song.error = "no sure reading: as repaired, " + rtttl_error_text(parse.error);
      return song;
    }
    song.ok = true;
    for (auto& entry : repairs_) song.repairs.push_back(entry.second);
    std::stable_sort(song.repairs.begin(), song.repairs.end(),
                     [](const Repair& a, const Repair& b) { return a.position < b.position; });
    return song;
  }

 private:
  bool refuse(size_t position, std::string why) {
    error_position_ = position;
    error_ = std::move(why);
    return false;
  }

  // Tells a repair; those of one rule and kind are one repair, at the first place.
  void tell(const std::string& rule, const std::string& kind, size_t position, std::string before,
            std::string after, std::string why, bool music = false) {
    const std::string key = rule + "/" + kind;
    auto found = repairs_.find(key);
    if (found != repairs_.end()) {
      ++found->second.count;
      if (position < found->second.position) {
        found->second.position = position;
        found->second.before = std::move(before);
        found->second.after = std::move(after);
      }
      return;
    }
    repairs_[key] = {rule, position, std::move(before), std::move(after), std::move(why), 1, music};
  }

  // The parts: name, settings and notes, by their colons.
  bool read() {
    std::vector<size_t> colons;
    for (size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] == ':') colons.push_back(i);
    }
    if (colons.empty()) {
      return refuse(text_.size(), "expected ':' after the name, found the end of the text");
    }
    if (trimmed(text_.substr(0, colons[0])).empty()) {
      return refuse(colons[0], "expected a name before ':'");
    }
    // The settings are the first part after a colon that has an '=' and a colon after it,
    // or an empty part between two colons.
    std::optional<size_t> settings;
    for (size_t k = 0; k + 1 < colons.size() && !settings; ++k) {
      std::string_view part = text_.substr(colons[k] + 1, colons[k + 1] - colons[k] - 1);
      if (part.find('=') != std::string_view::npos || (k == 0 && trimmed(part).empty())) {
        settings = k;
      }
    }
    if (!settings) {
      std::string_view rest = text_.substr(colons[0] + 1);
      if (colons.size() == 1 && rest.find('=') != std::string_view::npos) {
        return refuse(text_.size(),
                      "no notes after the settings: a ':' and the notes should "
                      "follow them");
      }
      // "Tune:c,e,g": notes and no settings.
      name_end_ = colons[0];
      notes_start_ = colons[0] + 1;
      settings_missing_ = true;
      tell("settings-missing", "", colons[0], std::string(text_.substr(0, colons[0] + 1)),
           std::string(trimmed(text_.substr(0, colons[0]))) + ":d=4,o=6,b=63:",
           "no settings part: the notation's defaults written");
    } else {
      name_end_ = colons[*settings];
      settings_start_ = colons[*settings] + 1;
      settings_end_ = colons[*settings + 1];
      notes_start_ = settings_end_ + 1;
      for (size_t k = 0; k < *settings; ++k) {
        tell("name-colon", "", colons[k], ":", "-",
             "the name holds a ':', which ends a name: written '-'");
      }
      if (!read_settings()) return false;
    }
    return read_notes();
  }

  bool read_settings() {
    std::string_view part = text_.substr(settings_start_, settings_end_ - settings_start_);
    if (trimmed(part).empty()) return true;
    size_t start = 0;
    std::vector<std::pair<size_t, size_t>> pieces;  // from, to in the text
    for (size_t i = 0; i <= part.size(); ++i) {
      if (i == part.size() || part[i] == ',') {
        pieces.push_back({settings_start_ + start, settings_start_ + i});
        start = i + 1;
      }
    }
    for (size_t p = 0; p < pieces.size(); ++p) {
      std::string_view piece = text_.substr(pieces[p].first, pieces[p].second - pieces[p].first);
      size_t offset = 0;
      std::string_view item = trimmed(piece, &offset);
      if (item.empty()) {
        settings_repaired_ = true;
        const size_t comma = p == 0 ? pieces[p].second : pieces[p].first - 1;
        if (p + 1 == pieces.size()) {
          tell("trailing-comma", "setting", comma, ",", "", "a comma after the last setting");
        } else {
          tell("doubled-comma", "setting", pieces[p].first, ",", "",
               "a comma with no setting before it");
        }
        continue;
      }
      Setting setting;
      setting.at = pieces[p].first + offset;
      setting.written = std::string(item);
      if (has_inner_blank(item)) {
        settings_repaired_ = true;
        tell("blank", "inside", setting.at, setting.written, without_blanks(item),
             "blanks inside a setting, which the notation's parser refuses");
      } else if (options_.portable && (offset > 0 || item.size() < piece.size())) {
        tell("blank", "", pieces[p].first, std::string(piece), setting.written,
             "a blank: some players stop at it");
      }
      std::string compact = without_blanks(item);
      size_t equals = compact.find('=');
      if (equals == std::string::npos || equals == 0) {
        return refuse(setting.at,
                      "a setting is a letter, '=' and a number: found \"" + setting.written + "\"");
      }
      setting.key_written = compact.substr(0, equals);
      std::string value = compact.substr(equals + 1);
      bool letters = std::all_of(setting.key_written.begin(), setting.key_written.end(),
                                 [](char c) { return lower(c) >= 'a' && lower(c) <= 'z'; });
      bool digits = !value.empty() && std::all_of(value.begin(), value.end(), is_digit);
      char key = setting.key_written.size() == 1 ? lower(setting.key_written[0]) : 0;
      if (!letters) {
        return refuse(setting.at,
                      "a setting is a letter, '=' and a number: found \"" + setting.written + "\"");
      }
      if (key != 'd' && key != 'o' && key != 'b') {
        settings_repaired_ = true;
        tell("setting-unknown", "", setting.at, setting.written, "",
             "players read d=, o= and b= only: left out");
        continue;
      }
      if (!digits || value.size() > MAX_DIGITS) {
        return refuse(setting.at + setting.key_written.size() + 1,
                      std::string(1, key) + "= takes a number of at most four digits: found \"" +
                          setting.written + "\"");
      }
      setting.key = key;
      setting.value = std::strtol(value.c_str(), nullptr, 10);
      if (options_.portable && is_upper(setting.key_written[0])) {
        tell("capital", "", setting.at, setting.written, std::string(1, key) + "=" + value,
             "a capital letter: many players read lower case only");
      }
      if (setting.value == 0) {
        settings_repaired_ = true;
        tell("setting-zero", std::string(1, key), setting.at, setting.written, "",
             std::string(1, key) + "=0 is no value: read as if it were not there");
        continue;
      }
      for (const Setting& before : settings_) {
        if (before.key != key) continue;
        if (before.value != setting.value) {
          return refuse(setting.at, std::string(1, key) + "= is given twice, as " +
                                        std::to_string(before.value) + " and " +
                                        std::to_string(setting.value) +
                                        ": which is meant is not sure");
        }
        setting.keep = false;
      }
      if (!setting.keep) {
        settings_repaired_ = true;
        tell("setting-again", "", setting.at, setting.written, "",
             "a setting given again: it is written once");
        continue;
      }
      settings_.push_back(setting);
    }
    return true;
  }

  Setting* setting(char key) {
    for (Setting& s : settings_) {
      if (s.key == key) return &s;
    }
    return nullptr;
  }

  bool read_notes() {
    std::string_view part = text_.substr(notes_start_);
    if (trimmed(part).empty()) {
      return refuse(text_.size(), "no notes after the settings");
    }
    std::vector<std::pair<size_t, size_t>> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= part.size(); ++i) {
      if (i == part.size() || part[i] == ',') {
        pieces.push_back({notes_start_ + start, notes_start_ + i});
        start = i + 1;
      }
    }
    // Empty pieces at the end are trailing commas, others doubled ones.
    size_t last = pieces.size();
    while (last > 0 && trimmed(text_.substr(pieces[last - 1].first,
                                            pieces[last - 1].second - pieces[last - 1].first))
                           .empty()) {
      --last;
    }
    for (size_t p = 0; p < pieces.size(); ++p) {
      std::string_view piece = text_.substr(pieces[p].first, pieces[p].second - pieces[p].first);
      if (trimmed(piece).empty()) {
        const size_t comma = p == 0 ? pieces[p].second : pieces[p].first - 1;
        if (p >= last) {
          tell("trailing-comma", "note", comma, ",", "", "a comma after the last note");
        } else {
          tell("doubled-comma", "note", comma, ",", "", "a comma with no note before it");
        }
        continue;
      }
      Note note;
      note.start = pieces[p].first;
      note.end = pieces[p].second;
      if (!read_note(piece, &note)) return false;
      notes_.push_back(note);
    }
    return true;
  }

  bool read_note(std::string_view piece, Note* note) {
    size_t offset = 0;
    std::string_view item = trimmed(piece, &offset);
    note->at = note->start + offset;
    note->written = std::string(item);
    if (has_inner_blank(item)) note->rewrite = true;
    const std::string s = without_blanks(item);
    // Where byte i of `s` stands in the text.
    auto place = [&](size_t i) {
      size_t seen = 0;
      for (size_t k = 0; k < item.size(); ++k) {
        if (is_blank(item[k])) continue;
        if (seen++ == i) return note->at + k;
      }
      return note->at + item.size();
    };
    auto at = [&](size_t i) { return i < s.size() ? s[i] : '\0'; };
    size_t i = 0;
    while (is_digit(at(i))) ++i;
    if (i > MAX_DIGITS) return refuse(place(0), "a duration of more than four digits");
    if (i > 0) {
      note->duration = std::atoi(s.substr(0, i).c_str());
      if (note->duration == 0) return refuse(place(0), "a duration of 0: the note has no length");
    }
    char c = lower(at(i));
    if (!((c >= 'a' && c <= 'h') || c == 'p')) {
      return refuse(place(i),
                    "expected a note: a to g, h, or p for a pause, found " + shown(at(i)));
    }
    note->letter = c;
    note->capital = is_upper(at(i));
    note->semitone = c == 'p' ? -1 : LETTER_SEMITONES[c - 'a'];
    ++i;
    char accidental = at(i);
    if (accidental == '#' || accidental == '_' || (accidental == 'b' && c != 'p') ||
        (accidental == 'B' && c != 'p')) {
      if (c == 'p') return refuse(place(i), "a pause has no sharp");
      ++i;
      note->accidental = lower(accidental) == 'b' ? 'b' : accidental;
      if (accidental == '_') note->rewrite = true;
      if (lower(accidental) == 'b') {
        note->rewrite = true;
        note->semitone -= 1;
        if (note->semitone < 0) {
          note->semitone = 11;
          note->shift = -1;
        }
      } else {
        if (c == 'e' || c == 'b' || c == 'h') note->rewrite = true;
        note->semitone += 1;
        if (note->semitone > 11) {
          note->semitone = 0;
          note->shift = 1;
        }
      }
    } else if (c == 'p' && (accidental == '#' || accidental == '_')) {
      return refuse(place(i), "a pause has no sharp");
    }
    if (at(i) == '.') {
      note->dotted = true;
      note->dot_first = is_digit(at(i + 1));
      ++i;
    }
    if (is_digit(at(i))) {
      note->octave = at(i) - '0';
      ++i;
      if (is_digit(at(i))) return refuse(place(i - 1), "an octave of two digits");
    }
    if (at(i) == '.') {
      if (note->dotted) return refuse(place(i), "two dots: a note is dotted once");
      note->dotted = true;
      ++i;
    }
    if (i < s.size()) {
      return refuse(place(i), "expected ',' after the note, found " + shown(at(i)));
    }
    return true;
  }

  std::string written_setting(const Setting& s) const {
    return s.key_written + "=" + std::to_string(s.value);
  }

  void fix_settings() {
    if (Setting* d = setting('d'); d && !valid_duration(d->value)) {
      long old = d->value;
      d->value = nearest_duration(old);
      settings_repaired_ = true;
      tell("duration-outside", "default", d->at, d->written, written_setting(*d),
           "d=" + std::to_string(old) + " is no duration of the notation: the nearest, " +
               std::to_string(d->value) + ", for the notes without one",
           true);
    }
    if (Setting* b = setting('b'); b && (b->value < SLOWEST_TEMPO || b->value > FASTEST_TEMPO)) {
      long old = b->value;
      b->value = std::clamp<long>(old, SLOWEST_TEMPO, FASTEST_TEMPO);
      settings_repaired_ = true;
      long percent = std::lround(std::fabs(static_cast<double>(b->value) / old - 1) * 100);
      tell("tempo-outside", "", b->at, b->written, written_setting(*b),
           "a tempo of " + std::to_string(old) + " is outside 25 to 900: the song plays " +
               std::to_string(percent) + "% " + (b->value > old ? "faster" : "slower"),
           true);
    }
    tempo_ = setting('b') ? static_cast<int>(setting('b')->value) : DEFAULT_TEMPO;
    default_duration_ = setting('d') ? static_cast<int>(setting('d')->value) : DEFAULT_DURATION;
    default_octave_ = setting('o') ? static_cast<int>(setting('o')->value) : DEFAULT_OCTAVE;
  }

  // What a note is written as now, from its fields.
  std::string note_text(const Note& note, bool canonical) const {
    std::string text;
    if (note.out_duration) text += std::to_string(note.out_duration);
    bool pause = note.letter == 'p' || note.to_pause;
    char letter = pause ? 'p' : note.letter;
    if (!pause && letter == 'h' && options_.portable) letter = 'b';
    if (!pause) {
      // The letter of the semitone when an accidental moved it.
      static const char* const NAMES[] = {"c",  "c#", "d",  "d#", "e",  "f",
                                          "f#", "g",  "g#", "a",  "a#", "b"};
      int base = letter == 'h' ? 11 : LETTER_SEMITONES[letter - 'a'];
      if (note.semitone != base) {
        text += NAMES[note.semitone];
      } else {
        text += letter;
        if (note.capital && !canonical) text.back() = static_cast<char>(text.back() - 'a' + 'A');
      }
    } else {
      text += (note.capital && !canonical && !note.to_pause) ? 'P' : 'p';
    }
    bool dot_first = note.dot_first && !options_.portable;
    if (note.out_dotted && dot_first) text += '.';
    if (!pause && note.out_digit) text += std::to_string(note.out_octave);
    if (note.out_dotted && !dot_first) text += '.';
    return text;
  }

  void fix_durations() {
    const double unit_us = 60e6 / tempo_ / 16;  // a 64th
    for (Note& note : notes_) {
      note.out_duration = note.duration;
      note.out_dotted = note.dotted;
      if (note.duration == 0 || valid_duration(note.duration)) continue;
      double wanted = 64.0 / note.duration * (note.dotted ? 1.5 : 1);
      int64_t length = nearest_length(wanted);
      set_length(length, &note.out_duration, &note.out_dotted);
      note.rewrite = true;
      note.length_change_us = (length - wanted) * unit_us;
    }
  }

  void fit_octaves() {
    const int high = options_.portable ? 7 : HIGHEST_OCTAVE;
    bool outside = default_octave_ < LOWEST_OCTAVE || default_octave_ > HIGHEST_OCTAVE;
    for (Note& note : notes_) {
      note.out_digit = note.octave >= 0 || note.shift != 0;
      if (note.letter == 'p') {
        note.out_digit = false;
        if (note.octave >= 0 && (note.octave < LOWEST_OCTAVE || note.octave > HIGHEST_OCTAVE)) {
          note.rewrite = true;
        }
        continue;
      }
      note.source_octave = (note.octave >= 0 ? note.octave : default_octave_) + note.shift;
      note.out_octave = note.source_octave;
      if (note.source_octave < LOWEST_OCTAVE || note.source_octave > HIGHEST_OCTAVE) outside = true;
    }
    out_default_octave_ = default_octave_;
    if (!outside) return;
    // The move of the whole song that leaves fewest notes outside, the smallest of those,
    // then the one that centres it best.
    int best = 0;
    size_t best_outside = SIZE_MAX;
    double best_centre = INFINITY;
    for (int distance = 0; distance <= 9; ++distance) {
      for (int move : {distance, -distance}) {
        size_t count = 0;
        double sum = 0;
        size_t pitched = 0;
        for (const Note& note : notes_) {
          if (note.letter == 'p') continue;
          int octave = note.source_octave + move;
          if (octave < LOWEST_OCTAVE || octave > high) ++count;
          sum += octave;
          ++pitched;
        }
        double centre = pitched ? std::fabs(sum / pitched - (LOWEST_OCTAVE + high) / 2.0) : 0;
        if (count < best_outside ||
            (count == best_outside && std::abs(move) == std::abs(best) && centre < best_centre)) {
          best = move;
          best_outside = count;
          best_centre = centre;
        }
        if (distance == 0) break;
      }
    }
    song_move_ = best;
    // The default octave: moved with the song, or else the octave most notes are in.
    out_default_octave_ = default_octave_ + best;
    if (out_default_octave_ < LOWEST_OCTAVE || out_default_octave_ > high) {
      std::map<int, size_t> counts;
      for (const Note& note : notes_) {
        if (note.letter != 'p')
          counts[std::clamp(note.source_octave + best, LOWEST_OCTAVE, high)]++;
      }
      out_default_octave_ = LOWEST_OCTAVE;
      size_t most = 0;
      for (const auto& [octave, count] : counts) {
        if (count > most) {
          most = count;
          out_default_octave_ = octave;
        }
      }
    }
    if (out_default_octave_ != default_octave_) settings_repaired_ = true;
    for (Note& note : notes_) {
      if (note.letter == 'p') continue;
      int octave = note.source_octave + best;
      if ((octave < LOWEST_OCTAVE || octave > high) && options_.octave_fit == OctaveFit::Omit) {
        note.to_pause = true;
        note.rewrite = true;
        continue;
      }
      note.out_octave = std::clamp(octave, LOWEST_OCTAVE, high);
      bool digit = note.out_digit || note.out_octave != out_default_octave_;
      if (note.out_octave != note.source_octave || digit != note.out_digit) note.rewrite = true;
      note.out_digit = digit;
    }
  }

  // What the notes' repairs were, each with the note as it is written now.
  void tell_notes() {
    const int high = options_.portable ? 7 : HIGHEST_OCTAVE;
    const std::string range = "the octaves players have are 4 to " + std::to_string(high);
    double change_us = 0;
    for (Note& note : notes_) {
      const std::string after = note_text(note, true);
      if (note.length_change_us != 0 || (note.duration && !valid_duration(note.duration))) {
        change_us += note.length_change_us;
        tell("duration-outside", "", note.at, note.written, after,
             "a duration of " + std::to_string(note.duration) + (note.dotted ? "." : "") +
                 " is none the notation has: the nearest length, " +
                 signed_ms(note.length_change_us),
             true);
      }
      if (note.letter == 'p' && note.octave >= 0 &&
          (note.octave < LOWEST_OCTAVE || note.octave > HIGHEST_OCTAVE || options_.portable)) {
        tell("pause-octave", "", note.at, note.written, after,
             "a pause has no octave: its digit left out");
      }
      if (note.to_pause) {
        tell("octave-outside", "omitted", note.at, note.written, after,
             "outside the octaves (" + range + "): a pause of its length in its place", true);
      } else if (note.letter != 'p' && note.source_octave >= 0) {
        int moved = note.out_octave - (note.source_octave + song_move_);
        if (moved != 0) {
          tell("octave-outside", "alone", note.at, note.written, after,
               std::string("moved alone, ") + (moved > 0 ? "up " : "down ") + octaves(moved) +
                   ": " + range,
               true);
        }
        bool was_outside = note.source_octave < LOWEST_OCTAVE || note.source_octave > high;
        const Setting* o = setting('o');
        if (song_move_ != 0 && was_outside && note.octave < 0 && o) {
          // The note takes the default octave: its move is the setting's.
          tell("octave-outside", "song", o->at, o->written,
               o->key_written + "=" + std::to_string(out_default_octave_),
               std::string("the song moved ") + (song_move_ > 0 ? "up " : "down ") +
                   octaves(song_move_) + ": " + range,
               true);
        } else if (song_move_ != 0 && was_outside) {
          tell("octave-outside", "song", note.at, note.written, after,
               std::string("the song moved ") + (song_move_ > 0 ? "up " : "down ") +
                   octaves(song_move_) + ": " + range,
               true);
        }
      }
      if (has_inner_blank(note.written)) {
        tell("blank", "inside", note.at, note.written, after,
             "blanks inside a note, which the notation's parser refuses");
      }
      if (!note.accidental || note.letter == 'p') continue;
      if (note.accidental == 'b') {
        tell("flat", "", note.at, note.written, after,
             "a flat: the notation writes the sharp of the note below");
        continue;
      }
      if (note.accidental == '_') {
        tell("underscore-sharp", "", note.at, note.written, after,
             "'_' is no sharp of the notation: '#'");
      }
      if (note.letter == 'e') {
        tell("e-sharp", "", note.at, note.written, after, "e# is f");
      } else if (note.letter == 'b' || note.letter == 'h') {
        tell("b-sharp", "", note.at, note.written, after, "b# is c of the next octave");
      }
    }
    auto durations = repairs_.find("duration-outside/");
    if (durations != repairs_.end() && durations->second.count > 1) {
      durations->second.why += "; the song " + signed_ms(change_us) + " in all";
    }
  }

  static std::string octaves(int count) {
    return std::to_string(std::abs(count)) + (std::abs(count) == 1 ? " octave" : " octaves");
  }

  std::string write_settings() {
    if (options_.portable) {
      std::string order;
      std::string lacking;
      for (const Setting& s : settings_) order += s.key;
      for (char key : {'d', 'o', 'b'}) {
        if (order.find(key) == std::string::npos) lacking += std::string(1, key) + "= ";
      }
      std::string written = "d=" + std::to_string(default_duration_) +
                            ",o=" + std::to_string(out_default_octave_) +
                            ",b=" + std::to_string(tempo_);
      std::string_view as_written =
          settings_missing_
              ? std::string_view()
              : trimmed(text_.substr(settings_start_, settings_end_ - settings_start_));
      if (!lacking.empty() && !settings_missing_) {
        lacking.pop_back();
        tell("setting-missing", "", settings_start_, std::string(as_written), written,
             "the settings lack " + lacking + ": players' defaults differ, so all are written");
      } else if (order != "dob" && !settings_missing_) {
        tell("settings-order", "", settings_start_, std::string(as_written), written,
             "the settings not in the order d=, o=, b=, which some players need");
      }
      return written;
    }
    if (settings_missing_) {
      return "d=" + std::to_string(default_duration_) +
             ",o=" + std::to_string(out_default_octave_) + ",b=" + std::to_string(tempo_);
    }
    if (!settings_repaired_) {
      return std::string(text_.substr(settings_start_, settings_end_ - settings_start_));
    }
    std::string written;
    bool octave_written = false;
    for (const Setting& s : settings_) {
      if (!written.empty()) written += ',';
      long value = s.key == 'o' ? out_default_octave_ : s.value;
      if (s.key == 'o') octave_written = true;
      written += s.key_written + "=" + std::to_string(value);
    }
    if (!octave_written && out_default_octave_ != DEFAULT_OCTAVE) {
      written +=
          std::string(written.empty() ? "" : ",") + "o=" + std::to_string(out_default_octave_);
    }
    return written;
  }

  std::string write() {
    std::string name(trimmed(text_.substr(0, name_end_)));
    std::replace(name.begin(), name.end(), ':', '-');
    if (options_.portable) {
      size_t offset = 0;
      trimmed(text_.substr(0, name_end_), &offset);
      if (offset > 0 || name.size() + offset < name_end_) {
        tell("blank", "", offset > 0 ? 0 : offset + name.size(),
             std::string(text_.substr(0, name_end_ + 1)), name + ":",
             "a blank: some players stop at it");
      }
    } else {
      name = std::string(text_.substr(0, name_end_));
      std::replace(name.begin(), name.end(), ':', '-');
    }
    std::string out = name + ":" + write_settings() + ":";
    bool first = true;
    for (Note& note : notes_) {
      if (!first) out += ',';
      first = false;
      bool canonical = options_.portable || note.rewrite;
      if (!canonical) {
        out += std::string(text_.substr(note.start, note.end - note.start));
        continue;
      }
      std::string now = note_text(note, options_.portable);
      if (options_.portable) tell_writing(note, now);
      out += now;
    }
    return out;
  }

  // What the portable form changes in a note's writing alone.
  void tell_writing(const Note& note, const std::string& now) {
    std::string_view piece = text_.substr(note.start, note.end - note.start);
    if (piece.size() != note.written.size()) {
      tell("blank", "", note.start, std::string(piece), now, "a blank: some players stop at it");
    }
    if (note.capital) {
      tell("capital", "", note.at, note.written, now,
           "a capital letter: many players read lower case only");
    }
    if (note.letter == 'h' && !note.accidental) {
      tell("letter-h", "", note.at, note.written, now, "'h' for b: written 'b'");
    }
    if (note.dot_first && note.out_digit && note.letter != 'p') {
      tell("dot-before-octave", "", note.at, note.written, now,
           "the dot before the octave: the notation's grammar has it after (\"c6.\")");
    }
  }

  std::string_view text_;
  const RepairOptions& options_;
  std::map<std::string, Repair> repairs_;
  size_t error_position_ = 0;
  std::string error_;
  size_t name_end_ = 0;
  size_t settings_start_ = 0, settings_end_ = 0;
  size_t notes_start_ = 0;
  bool settings_missing_ = false;
  bool settings_repaired_ = false;
  std::vector<Setting> settings_;
  std::vector<Note> notes_;
  int tempo_ = DEFAULT_TEMPO;
  int default_duration_ = DEFAULT_DURATION;
  int default_octave_ = DEFAULT_OCTAVE;
  int out_default_octave_ = DEFAULT_OCTAVE;
  int song_move_ = 0;  // octaves the whole song moved
};

}  // namespace

RepairedSong repair_ring_tone(std::string_view text, const RepairOptions& options) {
  return Repairer(text, options).run();
}

std::string describe(const Repair& repair) {
  std::string text;
  if (repair.after.empty()) {
    text = "\"" + repair.before + "\" left out";
  } else {
    text = "\"" + repair.before + "\" written \"" + repair.after + "\"";
  }
  if (repair.count > 1) text += ", and " + std::to_string(repair.count - 1) + " more";
  return text + ": " + repair.why + " [" + repair.rule + "]";
}

}  // namespace songpack
