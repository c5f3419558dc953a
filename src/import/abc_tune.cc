#include "import/abc_tune.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>

#include "import/abc_key.h"
#include "import/ring_tone_collection.h"

namespace songpack {
namespace {

// A length or a time in whole notes, kept exact.
struct Fraction {
  int64_t num = 0;
  int64_t den = 1;

  Fraction() = default;
  Fraction(int64_t n, int64_t d = 1) : num(n), den(d) { reduce(); }  // NOLINT: a whole number
  void reduce() {
    if (den < 0) {
      num = -num;
      den = -den;
    }
    int64_t g = std::gcd(num < 0 ? -num : num, den);
    if (g > 1) {
      num /= g;
      den /= g;
    }
    if (den == 0) den = 1;
  }
  double value() const { return static_cast<double>(num) / den; }
  Fraction operator*(const Fraction& o) const {
    int64_t g1 = std::gcd(num < 0 ? -num : num, o.den),
            g2 = std::gcd(o.num < 0 ? -o.num : o.num, den);
    if (g1 == 0) g1 = 1;
    if (g2 == 0) g2 = 1;
    return Fraction((num / g1) * (o.num / g2), (den / g2) * (o.den / g1));
  }
  Fraction operator/(const Fraction& o) const { return *this * Fraction(o.den, o.num); }
  Fraction operator+(const Fraction& o) const {
    int64_t g = std::gcd(den, o.den);
    return Fraction(num * (o.den / g) + o.num * (den / g), den / g * o.den);
  }
  bool operator==(const Fraction& o) const { return num == o.num && den == o.den; }
  bool positive() const { return num > 0; }
};

constexpr double DEFAULT_QUARTERS_A_MINUTE = 120;
// The most notes the repeats and parts of one voice may play out to: a bound on memory
// for a file that repeats without end.
constexpr size_t MAX_PLAYED = 1000000;
// A 32nd of a whole note: the most a tuplet or a length may divide a note into is far finer.
constexpr int64_t MAX_DENOMINATOR = 1 << 20;
// Semitones of the letters c d e f g a b above c.
constexpr int LETTER_SEMITONES[7] = {0, 2, 4, 5, 7, 9, 11};

enum class Propagation { AllOctaves, Octave, None };

enum class BarKind : uint32_t { Plain, Double, RepeatStart, RepeatEnd, RepeatBoth };

// One of a tune's events, 16 bytes: a tune holds a million of them at most. What a few kinds
// have of their own stands in the reader's pools, which `first` and `count` point into. A
// note's or a rest's length is held here when its terms fit 32 bits (as good as every one
// does), else in the reader's pool of lengths (TuneReader::length_of).
struct Event {
  enum Kind : uint32_t { Note, Rest, Tempo, Bar, Ending, Part };
  /// The length's numerator and denominator; a denominator of 0: `num` is its index in the
  /// pool of lengths.
  int32_t num = 0;
  int32_t den = 1;
  /// A note's pitch, in `first`; a chord's pitches: `count` of the pitch pool from `first`; an
  /// ending's passes, a part's label or a tempo's microseconds a whole note: its index among them.
  /// A chord has fewer pitches than the file has bytes, which are fewer than 2^24.
  uint32_t first = 0;
  // Bit fields of one 32-bit type, which every compiler's layout packs into one word (with
  // types of other sizes, Windows' layout would start a new one at each).
  uint32_t count : 24;
  Kind kind : 3;
  uint32_t tie : 1;  // tied to what comes next
  uint32_t staccato : 1;
  BarKind bar : 3;

  Event() : count(0), kind(Note), tie(false), staccato(false), bar(BarKind::Plain) {}
};
static_assert(sizeof(Event) == 16, "a tune's events are held all at once");

struct VoiceState {
  std::string id;
  std::string name;
  AbcKey key;
  Fraction unit{1, 8};
  Fraction meter{1, 1};
  std::map<int, int> bar_accidentals;  // by letter (or letter and octave): semitones
  std::vector<Event> events;
  // The notes the last note or chord tied to what follows: letter index and octave, pitch.
  std::vector<std::pair<std::pair<int, int>, int>> tied;
  size_t last_timed = SIZE_MAX;  // the event broken rhythm shortens or lengthens
  Fraction next_factor{1, 1};    // what broken rhythm left for the next note or rest
  int tuplet_left = 0;
  Fraction tuplet_factor{1, 1};
  bool staccato_next = false;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && (is_blank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A field line: a letter, ':' and its text ("K:G").
bool is_field(std::string_view line) {
  return line.size() >= 2 && line[1] == ':' && std::isalpha(static_cast<unsigned char>(line[0]));
}

std::string without_comment(std::string_view line) {
  size_t percent = std::string_view::npos;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '%' && !quoted && (i == 0 || line[i - 1] != '\\')) {
      percent = i;
      break;
    }
  }
  return std::string(line.substr(0, percent));
}

// "3/8", "1/4", "C", "C|": a fraction of a whole note, or nothing.
std::optional<Fraction> read_fraction(std::string_view text) {
  text = trim(text);
  size_t slash = text.find('/');
  auto number = [](std::string_view digits, int64_t* value) {
    if (digits.empty() || digits.size() > 6) return false;
    for (char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    *value = std::atol(std::string(digits).c_str());
    return true;
  };
  int64_t n = 0, d = 1;
  if (slash == std::string_view::npos) {
    if (!number(text, &n)) return std::nullopt;
  } else if (!number(text.substr(0, slash), &n) || !number(text.substr(slash + 1), &d) || d == 0) {
    return std::nullopt;
  }
  if (n == 0) return std::nullopt;
  return Fraction(n, d);
}

std::optional<Fraction> read_meter(std::string_view text) {
  text = trim(text);
  if (text == "C") return Fraction(1);
  if (text == "C|") return Fraction(1);
  std::string plain;
  for (char c : text) {
    if (c != '(' && c != ')') plain += c;
  }
  // "2+3/8": the numerators added.
  size_t slash = plain.find('/');
  if (slash == std::string::npos) return std::nullopt;
  int64_t sum = 0;
  size_t start = 0;
  std::string top = plain.substr(0, slash);
  while (start <= top.size()) {
    size_t plus = top.find('+', start);
    if (plus == std::string::npos) plus = top.size();
    std::optional<Fraction> part = read_fraction(top.substr(start, plus - start));
    if (!part) return std::nullopt;
    sum += part->num;
    start = plus + 1;
  }
  std::optional<Fraction> bottom = read_fraction(plain.substr(slash + 1));
  if (!bottom || sum == 0) return std::nullopt;
  return Fraction(sum) / *bottom;
}

// Q:'s tempo as microseconds a whole note, or nothing when it gives none.
std::optional<double> read_tempo(std::string_view text) {
  std::string plain;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      plain += c;
    }
  }
  std::string_view rest = trim(plain);
  size_t equals = rest.find('=');
  Fraction beat{1, 4};
  std::string_view count = rest;
  if (equals != std::string_view::npos) {
    Fraction sum{0, 1};
    std::string beats(trim(rest.substr(0, equals)));
    size_t start = 0;
    while (start < beats.size()) {
      size_t end = beats.find(' ', start);
      if (end == std::string::npos) end = beats.size();
      std::string word = beats.substr(start, end - start);
      start = end + 1;
      if (word.empty()) continue;
      std::optional<Fraction> part = word == "C" ? Fraction(1, 4) : read_fraction(word);
      if (!part) return std::nullopt;
      sum = sum + *part;
    }
    if (!sum.positive()) return std::nullopt;
    beat = sum;
    count = trim(rest.substr(equals + 1));
  }
  std::optional<Fraction> per_minute = read_fraction(count);
  if (!per_minute || per_minute->den != 1) return std::nullopt;
  return 60e6 / (beat.value() * per_minute->value());
}

std::string label_of_field(std::string_view text) {
  std::string_view value = trim(text);
  size_t end = 0;
  while (end < value.size() && !is_blank(value[end])) ++end;
  return std::string(value.substr(0, end));
}

// name="Soprano" or nm="S" in a voice field, or "".
std::string voice_name(std::string_view text) {
  for (const char* key : {"name=", "nm="}) {
    size_t at = text.find(key);
    if (at == std::string_view::npos) continue;
    at += std::string_view(key).size();
    if (at < text.size() && text[at] == '"') {
      size_t end = text.find('"', at + 1);
      return std::string(text.substr(at + 1, end == std::string_view::npos ? end : end - at - 1));
    }
    size_t end = at;
    while (end < text.size() && !is_blank(text[end])) ++end;
    return std::string(text.substr(at, end - at));
  }
  return "";
}

// The order of the parts: "AABB", "(AB)2C", "A.B.A" (dots are for the eye).
std::string expand_parts(std::string_view order) {
  std::string out;
  std::vector<std::string> groups = {""};
  std::string last;
  for (size_t i = 0; i < order.size(); ++i) {
    char c = order[i];
    if (std::isupper(static_cast<unsigned char>(c))) {
      last = std::string(1, c);
      groups.back() += last;
    } else if (c == '(') {
      groups.push_back("");
    } else if (c == ')' && groups.size() > 1) {
      last = groups.back();
      groups.pop_back();
      groups.back() += last;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      int times = c - '0';
      for (int t = 1; t < times && groups.back().size() < 1000; ++t) groups.back() += last;
    }
  }
  while (groups.size() > 1) {
    std::string inner = groups.back();
    groups.pop_back();
    groups.back() += inner;
  }
  return groups.back();
}

class TuneReader {
 public:
  TuneReader(std::string file, AbcTune* tune, Fraction unit, bool unit_given, Fraction meter,
             double us_per_whole)
      : file_(std::move(file)),
        tune_(tune),
        unit_(unit),
        unit_given_(unit_given),
        meter_(meter),
        us_per_whole_(us_per_whole) {}

  // The header's field lines up to K:.
  void header_field(char field, std::string_view text, size_t line) {
    switch (field) {
      case 'T':
        if (tune_->title.empty()) tune_->title = std::string(trim(text));
        break;
      case 'M':
        if (std::optional<Fraction> meter = read_meter(text)) {
          meter_ = *meter;
        } else if (trim(text) != "none" && !trim(text).empty()) {
          warn(line, 1, "M:" + std::string(text) + " is no meter: read as 4/4");
          meter_ = Fraction(1);
        }
        break;
      case 'L':
        if (std::optional<Fraction> unit = read_fraction(text)) {
          unit_ = *unit;
          unit_given_ = true;
        } else {
          warn(line, 1, "L:" + std::string(text) + " is no note length: read as 1/8");
        }
        break;
      case 'Q':
        if (std::optional<double> tempo = read_tempo(text)) us_per_whole_ = *tempo;
        break;
      case 'P':
        part_order_ = expand_parts(text);
        break;
      case 'V': {
        VoiceState& voice = voice_state(label_of_field(text));
        voice.name = voice_name(text);
        voice_key_text_[voice.id] = std::string(text);
        break;
      }
      default:
        break;
    }
  }

  void begin_body(std::string_view key_text, size_t line) {
    if (!unit_given_) unit_ = meter_.value() < 0.75 ? Fraction(1, 16) : Fraction(1, 8);
    AbcKeyRead key = read_abc_key(key_text);
    if (!key.ignored.empty()) warn(line, 1, "K: words not read: " + key.ignored);
    key_ = key.key;
    for (VoiceState& voice : voices_) {
      voice.unit = unit_;
      voice.meter = meter_;
      // The voice's own parameters over the tune's key.
      voice.key = read_abc_key(voice_parameters(voice_key_text_[voice.id]), key_).key;
    }
    body_ = true;
  }

  void body_line(std::string_view raw, size_t line) {
    std::string text = without_comment(raw);
    std::string_view content = trim(text);
    if (content.empty()) return;
    if (is_field(content) && content[0] != '|') {
      body_field(content[0], content.substr(2), line);
      return;
    }
    if (content.rfind("+:", 0) == 0) return;
    music(text, line);
  }

  void directive(std::string_view text) {
    std::string_view rest = trim(text);
    if (rest.rfind("propagate-accidentals", 0) == 0) {
      std::string_view value = trim(rest.substr(21));
      if (value == "not") propagation_ = Propagation::None;
      if (value == "octave") propagation_ = Propagation::Octave;
      if (value == "pitch") propagation_ = Propagation::AllOctaves;
    }
  }

  bool in_body() const { return body_; }

  // Plays the events out: repeats, parts, ties and tempo into notes.
  void finish() {
    if (!body_) {
      fail(tune_->line, 0, "tune " + tune_->number + " has no K: line, which ends the header");
      return;
    }
    if (too_many_) {
      fail(tune_->line, 0,
           "tune " + tune_->number + " holds more than " + std::to_string(MAX_PLAYED) +
               " notes, rests and bars, the most read");
      return;
    }
    tell_counts();
    // Nothing more is added: the events and pitches give back the room they were not using.
    for (VoiceState& state : voices_) state.events.shrink_to_fit();
    pitches_.shrink_to_fit();
    std::map<int64_t, double> tempo_time;   // quarters a minute, microseconds held
    std::map<int64_t, size_t> tempo_first;  // quarters a minute, the order they came in
    for (VoiceState& state : voices_) {
      AbcVoice voice;
      voice.id = state.id;
      voice.name = state.name;
      // The events are played out twice, never held as played: to count the notes, then to
      // make them.
      size_t most_notes = 0;  // ties join some of them
      if (!play_out(state, [&](const Event& event) {
            most_notes += event.kind == Event::Note ? event.count : 0;
          })) {
        return;
      }
      double now = 0;
      double us_per_whole = us_per_whole_;
      // Makes the voice's notes into `notes`, in time, their pitches as played.
      auto make_notes = [&](auto& notes) {
        notes.reserve(most_notes);
        std::map<int, size_t> tied;  // pitch, the note a tie goes on from
        play_out(state, [&](const Event& event) {
          if (event.kind == Event::Tempo) {
            us_per_whole = tempos_[event.first];
            return;
          }
          if (event.kind != Event::Note && event.kind != Event::Rest) return;
          const double length = length_of(event).value() * us_per_whole;
          const int64_t bpm = std::llround(4 * 60e6 / us_per_whole);
          tempo_time[bpm] += length;
          tempo_first.insert({bpm, tempo_first.size()});
          const int64_t start = std::llround(now);
          const int64_t end = std::llround(now + (event.staccato ? length / 2 : length));
          now += length;
          std::map<int, size_t> next_tied;
          const size_t pitches = event.kind == Event::Note ? event.count : 0;
          for (size_t p = 0; p < pitches; ++p) {
            const int pitch = pitch_of(event, p);
            auto from = tied.find(pitch);
            size_t index;
            if (from != tied.end() && notes[from->second].end_us >= start - 1) {
              index = from->second;
              notes[index].end_us = end;
            } else {
              index = notes.size();
              notes.emplace_back();
              notes.back().start_us = start;
              notes.back().end_us = end;
              notes.back().pitch = static_cast<decltype(notes.back().pitch)>(pitch);
            }
            if (event.tie) next_tied[pitch] = index;
          }
          tied = std::move(next_tied);
        });
        // Played in time, the notes are out of order only where a chord's pitches are: by
        // start, then pitch. A sort of notes in order would still take room.
        auto before = [](const auto& a, const auto& b) {
          return a.start_us != b.start_us ? a.start_us < b.start_us : a.pitch < b.pitch;
        };
        if (!std::is_sorted(notes.begin(), notes.end(), before)) {
          std::stable_sort(notes.begin(), notes.end(), before);
        }
      };
      if (pitches_in_range_) {
        make_notes(voice.notes);
      } else {
        // Ordered by the pitches as played, then held as a MIDI file's: outside its keys,
        // at the nearest.
        struct PlayedNote {
          int64_t start_us, end_us;
          int pitch;
        };
        std::vector<PlayedNote> played;
        make_notes(played);
        voice.notes.reserve(played.size());
        for (const PlayedNote& note : played) {
          voice.notes.emplace_back();
          voice.notes.back().start_us = note.start_us;
          voice.notes.back().end_us = note.end_us;
          voice.notes.back().pitch = static_cast<uint8_t>(std::clamp(note.pitch, 0, 127));
        }
      }
      voice.end_us = std::llround(now);
      // The voice's events are played: they go before the next voice's are.
      std::vector<Event>().swap(state.events);
      if (!voice.notes.empty()) tune_->voices.push_back(std::move(voice));
    }
    // The one held longest first; of two held as long, the one that came first.
    std::vector<std::tuple<double, size_t, int>> by_time;
    for (const auto& [bpm, held] : tempo_time) {
      by_time.push_back({-held, tempo_first[bpm], static_cast<int>(bpm)});
    }
    std::sort(by_time.begin(), by_time.end());
    for (const auto& entry : by_time) tune_->tempos.push_back(std::get<2>(entry));
    if (tune_->voices.empty()) {
      fail(tune_->line, 0, "tune " + tune_->number + " has no notes");
      return;
    }
    tune_->ok = true;
  }

 private:
  void warn(size_t line, size_t column, std::string text, Severity severity = Severity::Warning) {
    tune_->messages.push_back({severity, file_, line, column, std::move(text)});
  }

  void fail(size_t line, size_t column, std::string text) {
    tune_->ok = false;
    tune_->error = {Severity::Error, file_, line, column, std::move(text)};
  }

  static std::string voice_parameters(std::string_view text) {
    // What follows the voice's id.
    text = trim(text);
    size_t end = 0;
    while (end < text.size() && !is_blank(text[end])) ++end;
    return std::string(text.substr(end));
  }

  VoiceState& voice_state(const std::string& id_given) {
    std::string id = id_given.empty() ? "1" : id_given;
    for (VoiceState& voice : voices_) {
      if (voice.id == id) return voice;
    }
    VoiceState voice;
    voice.id = id;
    voice.key = key_;
    voice.unit = unit_;
    voice.meter = meter_;
    voices_.push_back(std::move(voice));
    return voices_.back();
  }

  VoiceState& current() {
    if (voices_.empty()) voice_state("");
    return voices_[current_];
  }

  void select_voice(std::string_view text) {
    std::string id = label_of_field(text);
    voice_state(id);
    for (size_t i = 0; i < voices_.size(); ++i) {
      if (voices_[i].id == (id.empty() ? "1" : id)) current_ = i;
    }
    VoiceState& voice = voices_[current_];
    std::string name = voice_name(text);
    if (!name.empty()) voice.name = name;
    std::string parameters = voice_parameters(text);
    if (!trim(parameters).empty()) voice.key = read_abc_key(parameters, voice.key).key;
  }

  void body_field(char field, std::string_view text, size_t line) {
    VoiceState& voice = current();
    switch (field) {
      case 'K': {
        AbcKeyRead key = read_abc_key(text, voice.key);
        if (!key.ignored.empty()) warn(line, 1, "K: words not read: " + key.ignored);
        voice.key = key.key;
        voice.bar_accidentals.clear();
        break;
      }
      case 'M':
        if (std::optional<Fraction> meter = read_meter(text)) voice.meter = *meter;
        break;
      case 'L':
        if (std::optional<Fraction> unit = read_fraction(text)) voice.unit = *unit;
        break;
      case 'Q':
        if (std::optional<double> tempo = read_tempo(text)) {
          Event event;
          event.kind = Event::Tempo;
          event.first = static_cast<uint32_t>(tempos_.size());
          tempos_.push_back(*tempo);
          push(voice, event);
        }
        break;
      case 'V':
        select_voice(text);
        break;
      case 'P': {
        Event event;
        event.kind = Event::Part;
        event.first = static_cast<uint32_t>(labels_.size());
        labels_.push_back(label_of_field(text));
        for (VoiceState& each : voices_) push(each, event);
        if (voices_.empty()) push(current(), event);
        break;
      }
      default:
        break;  // lyrics, titles, remarks, instructions: nothing to play
    }
  }

  // The semitones the key or the bar gives a letter that has no accidental of its own.
  int accidental_of(VoiceState& voice, int letter, int octave) const {
    auto found = voice.bar_accidentals.find(accidental_key(letter, octave));
    if (found != voice.bar_accidentals.end()) return found->second;
    return voice.key.accidentals[letter];
  }

  int accidental_key(int letter, int octave) const {
    return propagation_ == Propagation::Octave ? letter * 100 + octave + 50 : letter;
  }

  // Every event of the tune goes in here: past MAX_PLAYED of them the tune is refused, so
  // that a file of any size keeps its memory bounded.
  void push(VoiceState& voice, Event event) {
    if (++events_ > MAX_PLAYED) {
      too_many_ = true;
      return;
    }
    // Room by half as much again, not twice: the events are most of what a tune holds.
    if (voice.events.size() == voice.events.capacity()) {
      voice.events.reserve(voice.events.size() + voice.events.size() / 2 + 16);
    }
    voice.events.push_back(event);
  }

  // The `p`th pitch of a note or chord.
  int pitch_of(const Event& event, size_t p) const {
    return event.count == 1 ? static_cast<int32_t>(event.first) : pitches_[event.first + p];
  }

  Fraction length_of(const Event& event) const {
    return event.den != 0 ? Fraction(event.num, event.den) : lengths_[event.num];
  }

  void set_length(Event* event, Fraction length) {
    auto fits = [](int64_t n) { return n >= INT32_MIN && n <= INT32_MAX; };
    if (fits(length.num) && fits(length.den) && length.den != 0) {
      event->num = static_cast<int32_t>(length.num);
      event->den = static_cast<int32_t>(length.den);
    } else {
      event->num = static_cast<int32_t>(lengths_.size());
      event->den = 0;
      lengths_.push_back(length);
    }
  }

  void add_timed(VoiceState& voice, Event event, Fraction length) {
    length = length * voice.next_factor;
    voice.next_factor = Fraction(1, 1);
    if (voice.tuplet_left > 0) {
      length = length * voice.tuplet_factor;
      --voice.tuplet_left;
    }
    if (length.den > MAX_DENOMINATOR) length = Fraction(1, MAX_DENOMINATOR);
    set_length(&event, length);
    voice.last_timed = voice.events.size();
    push(voice, std::move(event));
  }

  // A note's length after its letter: "3/2", "/", "//", "/4", "3".
  static Fraction read_length(std::string_view text, size_t* i) {
    int64_t top = 0;
    bool digits = false;
    while (*i < text.size() && std::isdigit(static_cast<unsigned char>(text[*i]))) {
      if (top < 100000) top = top * 10 + (text[*i] - '0');
      digits = true;
      ++*i;
    }
    Fraction length(digits ? std::max<int64_t>(top, 1) : 1);
    if (digits && top == 0) length = Fraction(0);
    while (*i < text.size() && text[*i] == '/') {
      ++*i;
      int64_t bottom = 0;
      bool bottom_digits = false;
      while (*i < text.size() && std::isdigit(static_cast<unsigned char>(text[*i]))) {
        if (bottom < 100000) bottom = bottom * 10 + (text[*i] - '0');
        bottom_digits = true;
        ++*i;
      }
      length = length / Fraction(bottom_digits && bottom > 0 ? bottom : 2);
    }
    return length;
  }

  // One note at `*i`: accidentals, letter, octave marks, length. Sets `*pitch` and returns
  // its length in units, or nothing when no note stands there.
  std::optional<Fraction> read_note(VoiceState& voice, std::string_view text, size_t* i,
                                    int* pitch) {
    size_t start = *i;
    int change = 0;
    bool explicit_accidental = false;
    while (*i < text.size() && (text[*i] == '^' || text[*i] == '_' || text[*i] == '=')) {
      explicit_accidental = true;
      change += text[*i] == '^' ? 1 : text[*i] == '_' ? -1 : 0;
      ++*i;
    }
    if (*i >= text.size() || abc_letter_index(text[*i]) < 0) {
      *i = start;
      return std::nullopt;
    }
    char letter_char = text[*i];
    int letter = abc_letter_index(letter_char);
    int octave = std::islower(static_cast<unsigned char>(letter_char)) ? 1 : 0;
    ++*i;
    while (*i < text.size() && (text[*i] == '\'' || text[*i] == ',')) {
      octave += text[*i] == '\'' ? 1 : -1;
      ++*i;
    }
    Fraction length = read_length(text, i);
    int semitones = 0;
    if (explicit_accidental) {
      semitones = change;
      if (propagation_ != Propagation::None) {
        voice.bar_accidentals[accidental_key(letter, octave)] = change;
      }
    } else {
      semitones = accidental_of(voice, letter, octave);
    }
    *pitch = 60 + 12 * octave + LETTER_SEMITONES[letter] + semitones + voice.key.transpose +
             12 * (voice.key.octave + voice.key.clef_octave);
    // A tied note goes on at the pitch it was tied from, its accidental with it.
    if (!explicit_accidental) {
      for (const auto& tied : voice.tied) {
        if (tied.first == std::make_pair(letter, octave)) *pitch = tied.second;
      }
    }
    last_letters_.push_back({{letter, octave}, *pitch});
    return length;
  }

  void note_event(VoiceState& voice, std::vector<int> pitches, Fraction length) {
    Event event;
    event.kind = Event::Note;
    // A chord has fewer pitches than a file of 16 MiB has bytes: one of more is refused.
    if (pitches.size() >= (size_t{1} << 24)) {
      too_many_ = true;
      return;
    }
    for (int pitch : pitches) pitches_in_range_ = pitches_in_range_ && pitch >= 0 && pitch <= 127;
    event.count = static_cast<uint32_t>(pitches.size());
    if (pitches.size() == 1) {
      event.first = static_cast<uint32_t>(pitches[0]);
    } else {
      event.first = static_cast<uint32_t>(pitches_.size());
      pitches_.insert(pitches_.end(), pitches.begin(), pitches.end());
    }
    event.staccato = voice.staccato_next;
    voice.staccato_next = false;
    voice.tied.clear();
    add_timed(voice, event, voice.unit * length);
  }

  void bar(VoiceState& voice, BarKind kind) {
    voice.bar_accidentals.clear();
    Event event;
    event.kind = Event::Bar;
    event.bar = kind;
    push(voice, event);
  }

  // An ending's passes after "[" or a bar: "1", "1,3", "2-3".
  static std::vector<int> read_passes(std::string_view text, size_t* i) {
    std::vector<int> passes;
    while (*i < text.size()) {
      int first = 0;
      size_t digits = 0;
      while (*i < text.size() && std::isdigit(static_cast<unsigned char>(text[*i])) && digits < 3) {
        first = first * 10 + (text[*i] - '0');
        ++*i;
        ++digits;
      }
      if (!digits) break;
      int last = first;
      if (*i + 1 < text.size() && text[*i] == '-' &&
          std::isdigit(static_cast<unsigned char>(text[*i + 1]))) {
        ++*i;
        last = 0;
        while (*i < text.size() && std::isdigit(static_cast<unsigned char>(text[*i]))) {
          last = std::min(last * 10 + (text[*i] - '0'), 99);
          ++*i;
        }
      }
      for (int pass = first; pass <= last && pass <= 99; ++pass) passes.push_back(pass);
      if (*i < text.size() && text[*i] == ',') {
        ++*i;
      } else {
        break;
      }
    }
    return passes;
  }

  void ending(VoiceState& voice, std::vector<int> passes) {
    Event event;
    event.kind = Event::Ending;
    event.first = static_cast<uint32_t>(endings_.size());
    endings_.push_back(std::move(passes));
    push(voice, event);
  }

  void inline_field(std::string_view field, size_t line) {
    if (field.size() < 2) return;
    body_field(field[0], field.substr(2), line);
  }

  void music(std::string_view text, size_t line) {
    size_t i = 0;
    while (i < text.size()) {
      VoiceState& voice = current();
      const char c = text[i];
      const size_t column = i + 1;
      if (is_blank(c) || c == '\r' || c == '`' || c == '$' || c == 'y' || c == ')' || c == '*') {
        ++i;
      } else if (c == '\\' && trim(text.substr(i + 1)).empty()) {
        break;  // the line goes on in the next
      } else if (c == '"') {
        size_t end = text.find('"', i + 1);
        i = end == std::string_view::npos ? text.size() : end + 1;
      } else if (c == '!' || c == '+') {
        size_t end = text.find(c, i + 1);
        if (end == std::string_view::npos) {
          ++i;  // a line break of older ABC
          continue;
        }
        decoration(std::string(text.substr(i + 1, end - i - 1)), line, column);
        i = end + 1;
      } else if (c == '.') {
        voice.staccato_next = true;
        ++i;
      } else if (c == '~' || (std::isupper(static_cast<unsigned char>(c)) &&
                              abc_letter_index(c) < 0 && c != 'Z' && c != 'X')) {
        ornament(std::string(1, c), line, column);
        ++i;
      } else if (std::islower(static_cast<unsigned char>(c)) && abc_letter_index(c) < 0 &&
                 c != 'z' && c != 'x') {
        ++i;  // a decoration of the file's own (U:) or a bowing mark
      } else if (c == '{') {
        size_t end = text.find('}', i + 1);
        if (end == std::string_view::npos) end = text.size();
        for (size_t k = i + 1; k < end; ++k) {
          if (abc_letter_index(text[k]) >= 0) {
            if (graces_ == 0) grace_at_ = {line, column};
            ++graces_;
          }
        }
        i = end + 1;
      } else if (c == '(') {
        if (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
          tuplet(voice, text, &i);
        } else {
          ++i;  // a slur
        }
      } else if (c == '[' && i + 1 < text.size() &&
                 std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
        ++i;
        ending(voice, read_passes(text, &i));
      } else if (c == '[' && i + 2 < text.size() &&
                 std::isalpha(static_cast<unsigned char>(text[i + 1])) && text[i + 2] == ':') {
        size_t end = text.find(']', i);
        if (end == std::string_view::npos) end = text.size();
        inline_field(text.substr(i + 1, end - i - 1), line);
        i = end + 1;
      } else if (c == '|' ||
                 (c == ':' && i + 1 < text.size() && (text[i + 1] == '|' || text[i + 1] == ':')) ||
                 (c == '[' && i + 1 < text.size() && text[i + 1] == '|')) {
        bar_line(voice, text, &i);
      } else if (c == '[') {
        chord(voice, text, &i);
      } else if (c == '-') {
        tie(voice);
        ++i;
      } else if (c == '>' || c == '<') {
        broken_rhythm(voice, text, &i);
      } else if (c == 'z' || c == 'x') {
        ++i;
        Event rest;
        rest.kind = Event::Rest;
        const Fraction length = voice.unit * read_length(text, &i);
        voice.tied.clear();
        add_timed(voice, rest, length);
      } else if (c == 'Z' || c == 'X') {
        ++i;
        Fraction bars = read_length(text, &i);
        Event rest;
        rest.kind = Event::Rest;
        set_length(&rest, voice.meter * Fraction(std::max<int64_t>(bars.num / bars.den, 1)));
        voice.tied.clear();
        push(voice, rest);
      } else if (c == '&') {
        // An overlay: another voice in the same bar, which is left out to the bar's end.
        if (!overlay_told_) {
          warn(line, column, "a voice overlay (&) left out to the bar's end [abc-overlay]");
          overlay_told_ = true;
        }
        while (i < text.size() && text[i] != '|') ++i;
      } else {
        int pitch = 0;
        last_letters_.clear();
        std::optional<Fraction> length = read_note(voice, text, &i, &pitch);
        if (!length) {
          if (!unknown_told_) {
            warn(line, column,
                 std::string("'") + c + "' is no ABC the import reads: left out [abc-unknown]");
            unknown_told_ = true;
          }
          ++i;
          continue;
        }
        note_event(voice, {pitch}, *length);
        pending_letters_ = last_letters_;
      }
    }
  }

  void decoration(const std::string& name, size_t line, size_t column) {
    VoiceState& voice = current();
    if (name == "staccato" || name == ".") {
      voice.staccato_next = true;
      return;
    }
    static const std::set<std::string> ORNAMENTS = {"trill",
                                                    "trill(",
                                                    "trill)",
                                                    "lowermordent",
                                                    "uppermordent",
                                                    "mordent",
                                                    "pralltriller",
                                                    "roll",
                                                    "turn",
                                                    "turnx",
                                                    "invertedturn",
                                                    "invertedturnx",
                                                    "fermata",
                                                    "invertedfermata",
                                                    "arpeggio",
                                                    "slide",
                                                    "~"};
    if (ORNAMENTS.count(name)) ornament("!" + name + "!", line, column);
  }

  void ornament(const std::string& name, size_t line, size_t column) {
    // Of the single letters, these are the ornaments that change what is played.
    static const std::set<std::string> PLAYED = {"~",
                                                 "T",
                                                 "H",
                                                 "M",
                                                 "P",
                                                 "!trill!",
                                                 "!trill(!",
                                                 "!trill)!",
                                                 "!lowermordent!",
                                                 "!uppermordent!",
                                                 "!mordent!",
                                                 "!pralltriller!",
                                                 "!roll!",
                                                 "!turn!",
                                                 "!turnx!",
                                                 "!invertedturn!",
                                                 "!invertedturnx!",
                                                 "!fermata!",
                                                 "!invertedfermata!",
                                                 "!arpeggio!",
                                                 "!slide!",
                                                 "!~!"};
    if (!PLAYED.count(name)) return;
    if (ornaments_ == 0) ornament_at_ = {line, column};
    ++ornaments_;
  }

  void tuplet(VoiceState& voice, std::string_view text, size_t* i) {
    ++*i;
    auto number = [&]() {
      int value = 0;
      bool any = false;
      while (*i < text.size() && std::isdigit(static_cast<unsigned char>(text[*i]))) {
        value = std::min(value * 10 + (text[*i] - '0'), 99);
        any = true;
        ++*i;
      }
      return any ? value : 0;
    };
    int p = number();
    int q = 0;
    int r = 0;
    if (*i < text.size() && text[*i] == ':') {
      ++*i;
      q = number();
      if (*i < text.size() && text[*i] == ':') {
        ++*i;
        r = number();
      }
    }
    if (p < 2) return;
    bool compound = voice.meter.den >= 8 && voice.meter.num % 3 == 0 && voice.meter.num > 3;
    if (q == 0) {
      if (p == 2 || p == 4 || p == 8) {
        q = 3;
      } else if (p == 3 || p == 6) {
        q = 2;
      } else {
        q = compound ? 3 : 2;
      }
    }
    if (r == 0) r = p;
    voice.tuplet_left = r;
    voice.tuplet_factor = Fraction(q, p);
  }

  void chord(VoiceState& voice, std::string_view text, size_t* i) {
    ++*i;
    std::vector<int> pitches;
    std::optional<Fraction> first_length;
    std::vector<std::pair<std::pair<int, int>, int>> letters;
    std::vector<int> tied_pitches;
    while (*i < text.size() && text[*i] != ']') {
      int pitch = 0;
      last_letters_.clear();
      std::optional<Fraction> length = read_note(voice, text, i, &pitch);
      if (!length) {
        ++*i;  // a blank, a decoration or a mark inside the chord
        continue;
      }
      if (!first_length) first_length = *length;
      pitches.push_back(pitch);
      letters.insert(letters.end(), last_letters_.begin(), last_letters_.end());
      if (*i < text.size() && text[*i] == '-') {
        tied_pitches.push_back(pitch);
        ++*i;
      }
    }
    if (*i < text.size()) ++*i;  // the ']'
    Fraction outer = read_length(text, i);
    if (pitches.empty()) return;
    note_event(voice, pitches, *first_length * outer);
    pending_letters_ = letters;
    if (!tied_pitches.empty()) {
      Event& event = voice.events.back();
      event.tie = true;
      voice.tied.clear();
      for (const auto& letter : letters) {
        if (std::find(tied_pitches.begin(), tied_pitches.end(), letter.second) !=
            tied_pitches.end()) {
          voice.tied.push_back(letter);
        }
      }
    }
  }

  void tie(VoiceState& voice) {
    if (voice.events.empty() || voice.events.back().kind != Event::Note) return;
    voice.events.back().tie = true;
    voice.tied = pending_letters_;
  }

  void broken_rhythm(VoiceState& voice, std::string_view text, size_t* i) {
    char sign = text[*i];
    int count = 0;
    while (*i < text.size() && text[*i] == sign) {
      ++count;
      ++*i;
    }
    count = std::min(count, 3);
    // > : 3/2 and 1/2; >> : 7/4 and 1/4; >>> : 15/8 and 1/8.
    Fraction small(1, int64_t{1} << count);
    Fraction large = Fraction(2) + Fraction(-1, 1) * small;
    if (voice.last_timed == SIZE_MAX || voice.last_timed >= voice.events.size()) return;
    Event& before = voice.events[voice.last_timed];
    set_length(&before, length_of(before) * (sign == '>' ? large : small));
    voice.next_factor = sign == '>' ? small : large;
  }

  void bar_line(VoiceState& voice, std::string_view text, size_t* i) {
    std::string symbol;
    if (text[*i] == '[') {
      symbol += '[';
      ++*i;
    }
    while (*i < text.size() && (text[*i] == '|' || text[*i] == ':' ||
                                (text[*i] == ']' && !symbol.empty() && symbol.back() == '|'))) {
      symbol += text[*i];
      ++*i;
    }
    bool starts = !symbol.empty() && symbol.back() == ':';
    bool ends = !symbol.empty() && symbol.front() == ':';
    bool double_bar = symbol.find("||") != std::string::npos ||
                      symbol.find("|]") != std::string::npos ||
                      symbol.find("[|") != std::string::npos;
    BarKind kind = starts && ends ? BarKind::RepeatBoth
                   : starts       ? BarKind::RepeatStart
                   : ends         ? BarKind::RepeatEnd
                   : double_bar   ? BarKind::Double
                                  : BarKind::Plain;
    bar(voice, kind);
    // An ending straight after the bar: "|1", ":|2", "|[2" is read at the '['.
    if (*i < text.size() && std::isdigit(static_cast<unsigned char>(text[*i]))) {
      ending(voice, read_passes(text, i));
    }
  }

  void tell_counts() {
    if (graces_) {
      warn(grace_at_.first, grace_at_.second,
           std::to_string(graces_) + (graces_ == 1 ? " grace note" : " grace notes") +
               " left out: each note they ornament keeps its whole length [abc-grace]",
           Severity::Note);
    }
    if (ornaments_) {
      warn(ornament_at_.first, ornament_at_.second,
           std::to_string(ornaments_) + (ornaments_ == 1 ? " ornament" : " ornaments") +
               " (trills, rolls, mordents, turns, fermatas) played as plain notes [abc-ornament]",
           Severity::Note);
    }
  }

  // The voice's events as played, each given to `play` in turn: parts in their order,
  // repeats and endings expanded. A part is the run of events after its P: up to the next.
  template <typename Play>
  bool play_out(const VoiceState& voice, Play play) {
    struct Run {
      std::string label;
      size_t begin, end;
    };
    std::vector<Run> parts = {{"", 0, 0}};
    for (size_t i = 0; i < voice.events.size(); ++i) {
      if (voice.events[i].kind == Event::Part) {
        parts.push_back({labels_[voice.events[i].first], i + 1, i + 1});
      } else {
        parts.back().end = i + 1;
      }
    }
    std::vector<const Run*> order;
    bool labelled = parts.size() > 1;
    if (labelled && !part_order_.empty()) {
      if (parts[0].end > parts[0].begin) order.push_back(&parts[0]);
      for (char label : part_order_) {
        for (const Run& part : parts) {
          if (part.label == std::string(1, label)) {
            order.push_back(&part);
            break;
          }
        }
      }
    } else {
      for (const Run& part : parts) order.push_back(&part);
    }
    size_t played = 0;
    for (const Run* part : order) {
      if (!expand_repeats(voice.events.data() + part->begin, part->end - part->begin, &played,
                          play)) {
        return false;
      }
    }
    return true;
  }

  // Repeats as abc2midi plays them. A section runs from the tune's start, a repeat start, or
  // the end of the repeat before; its repeat end sends the play back to its start until it
  // has been played as many times as its endings name (twice without them). An ending plays
  // on the passes it names and is skipped on the others, a repeat end inside it with it.
  // `*played` counts the events played in all.
  template <typename Play>
  bool expand_repeats(const Event* events, size_t size, size_t* played, Play& play) {
    auto passes_from = [&](size_t from) {
      int most = 2;
      bool past_end = false;
      for (size_t k = from; k < size; ++k) {
        const Event& e = events[k];
        if (e.kind == Event::Ending) {
          for (int p : endings_[e.first]) most = std::max(most, p);
        }
        if (e.kind != Event::Bar) continue;
        if (e.bar == BarKind::RepeatStart || (past_end && e.bar == BarKind::Double)) break;
        if (e.bar == BarKind::RepeatEnd || e.bar == BarKind::RepeatBoth) past_end = true;
      }
      return most;
    };
    auto is_end = [](const Event& e) {
      return e.kind == Event::Bar && (e.bar == BarKind::RepeatEnd || e.bar == BarKind::RepeatBoth);
    };
    size_t section_start = 0;
    int pass = 1;
    int passes = passes_from(0);
    bool completed = false;  // the section's repeat is done: its later endings follow
    auto new_section = [&](size_t at) {
      section_start = at;
      pass = 1;
      passes = passes_from(at);
      completed = false;
    };
    size_t steps = 0;
    for (size_t i = 0; i < size;) {
      if (++steps > 50 * MAX_PLAYED) return fail_repeats();
      const Event& event = events[i];
      if (event.kind == Event::Ending) {
        ++i;
        const std::vector<int>& its_passes = endings_[event.first];
        if (std::find(its_passes.begin(), its_passes.end(), pass) != its_passes.end()) {
          continue;
        }
        // Not this pass's: on to the next ending, or past where this one stops.
        while (i < size && events[i].kind != Event::Ending) {
          const Event& next = events[i];
          if (next.kind == Event::Bar &&
              (next.bar == BarKind::RepeatStart || next.bar == BarKind::Double)) {
            break;
          }
          ++i;
          if (is_end(next)) {
            if (next.bar == BarKind::RepeatBoth) new_section(i);
            break;
          }
        }
        continue;
      }
      if (is_end(event)) {
        if (completed) {
          new_section(section_start);
        }
        if (pass < passes) {
          ++pass;
          i = section_start;
          continue;
        }
        completed = true;
        section_start = i + 1;
        if (event.bar == BarKind::RepeatBoth) new_section(i + 1);
        ++i;
        continue;
      }
      if (event.kind == Event::Bar) {
        if (event.bar == BarKind::RepeatStart) new_section(i + 1);
        if (event.bar == BarKind::Double && completed) new_section(i + 1);
        ++i;
        continue;
      }
      if (++*played > MAX_PLAYED) return fail_repeats();
      play(event);
      ++i;
    }
    return true;
  }

  bool fail_repeats() {
    fail(tune_->line, 0,
         "tune " + tune_->number + "'s repeats play more than " + std::to_string(MAX_PLAYED) +
             " notes");
    return false;
  }

  std::string file_;
  AbcTune* tune_;
  Fraction unit_;
  bool unit_given_;
  Fraction meter_;
  double us_per_whole_;
  AbcKey key_;
  std::vector<VoiceState> voices_;
  std::map<std::string, std::string> voice_key_text_;
  size_t current_ = 0;
  bool body_ = false;
  std::string part_order_;
  Propagation propagation_ = Propagation::AllOctaves;
  std::vector<std::pair<std::pair<int, int>, int>> last_letters_, pending_letters_;
  size_t graces_ = 0, ornaments_ = 0;
  std::pair<size_t, size_t> grace_at_, ornament_at_;
  bool overlay_told_ = false, unknown_told_ = false;
  size_t events_ = 0;
  std::vector<int> pitches_;               // of every chord
  bool pitches_in_range_ = true;           // every pitch is a MIDI note number
  std::vector<std::vector<int>> endings_;  // the passes of every ending
  std::vector<std::string> labels_;        // of every part
  std::vector<double> tempos_;             // of every tempo: microseconds a whole note
  std::vector<Fraction> lengths_;          // of the events whose length's terms pass 32 bits
  bool too_many_ = false;
};

}  // namespace

std::vector<AbcTune> read_abc(std::string_view file_name, std::string_view bytes) {
  std::vector<AbcTune> tunes;
  const std::vector<std::string_view> lines = text_lines(bytes);
  // The file's header, before the first tune.
  Fraction unit(1, 8);
  bool unit_given = false;
  Fraction meter(1);
  double us_per_whole = 4 * 60e6 / DEFAULT_QUARTERS_A_MINUTE;
  std::optional<TuneReader> reader;
  size_t played = 0;  // the notes of the tunes read, which MAX_PLAYED bounds for the file
  auto finish = [&]() {
    if (reader) {
      reader->finish();
      for (const AbcVoice& voice : tunes.back().voices) played += voice.notes.size();
    }
    reader.reset();
  };
  std::string joined;  // a line continued by a '\' at its end
  size_t joined_line = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    const size_t number = n + 1;
    std::string_view content = trim(line);
    if (content.rfind("X:", 0) == 0) {
      finish();
      tunes.emplace_back();
      AbcTune& tune = tunes.back();
      tune.number = std::string(trim(content.substr(2)));
      tune.line = number;
      if (played > MAX_PLAYED) {
        tune.error = {Severity::Error, std::string(file_name), number, 0,
                      "tune " + tune.number + " is not read: the tunes before it hold more than " +
                          std::to_string(MAX_PLAYED) + " notes, the most a file's are read"};
        continue;
      }
      reader.emplace(std::string(file_name), &tune, unit, unit_given, meter, us_per_whole);
      continue;
    }
    if (content.rfind("%%", 0) == 0) {
      if (reader) reader->directive(content.substr(2));
      continue;
    }
    if (!reader) {
      // The file's header: defaults for every tune.
      if (content.rfind("L:", 0) == 0) {
        if (std::optional<Fraction> f = read_fraction(content.substr(2))) {
          unit = *f;
          unit_given = true;
        }
      } else if (content.rfind("M:", 0) == 0) {
        if (std::optional<Fraction> f = read_meter(content.substr(2))) meter = *f;
      } else if (content.rfind("Q:", 0) == 0) {
        if (std::optional<double> t = read_tempo(content.substr(2))) us_per_whole = *t;
      }
      continue;
    }
    if (content.empty()) {
      if (reader->in_body()) finish();  // a blank line ends the tune
      continue;
    }
    if (content[0] == '%') continue;
    if (!reader->in_body()) {
      std::string field = without_comment(content);
      std::string_view f = trim(field);
      if (!is_field(f)) continue;
      if (f[0] == 'K') {
        reader->begin_body(f.substr(2), number);
      } else {
        reader->header_field(f[0], f.substr(2), number);
      }
      continue;
    }
    // A music line that ends in '\' goes on in the next.
    std::string text = without_comment(line);
    std::string_view body = trim(text);
    if (!body.empty() && body.back() == '\\' && !is_field(body)) {
      if (joined.empty()) joined_line = number;
      joined += std::string(body.substr(0, body.size() - 1)) + " ";
      continue;
    }
    if (!joined.empty()) {
      reader->body_line(joined + text, joined_line);
      joined.clear();
      continue;
    }
    reader->body_line(line, number);
  }
  finish();
  return tunes;
}

bool looks_like_abc(std::string_view file_name, std::string_view bytes) {
  if (file_name.size() >= 4) {
    std::string ending(file_name.substr(file_name.size() - 4));
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == ".abc") return true;
  }
  for (std::string_view line : text_lines(bytes.substr(0, 4096))) {
    std::string_view content = trim(line);
    if (content.empty()) continue;
    if (content.rfind("%abc", 0) == 0) return true;
    if (content[0] == '%') continue;
    if (content.rfind("X:", 0) != 0) return false;
    std::string_view number = trim(content.substr(2));
    return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c));
    });
  }
  return false;
}

}  // namespace songpack
