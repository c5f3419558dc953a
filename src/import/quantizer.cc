#include "import/quantizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "import/note_lengths.h"
#include "midi/midi_format.h"

namespace songpack {
namespace {

std::string seconds_text(int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", us / 1e6);
  return text;
}

std::string milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", ms);
  return text;
}

constexpr int SLOWEST_TEMPO = 25;
constexpr int FASTEST_TEMPO = 900;
constexpr int64_t FINE_STEP = 1;    // a 64th
constexpr int64_t COARSE_STEP = 2;  // a 32nd
// The longest a song waits from one note's start to the next.
constexpr int64_t MAX_WAIT_US = 60000000;
// Starts this close to the grid are on it: what whole microseconds and tempos rounded to
// them leave over a long song.
constexpr double EXACT_US = 1000;
// A gap between notes shorter than this, or than a quarter of the time from one start to the
// next, is legato, not a silence.
constexpr int64_t LEGATO_GAP_US = 30000;

// Microseconds a 64th note lasts at `tempo`: a quarter note is a beat, and 16 64ths.
double sixty_fourth_us(int tempo) { return 60e6 / tempo / 16; }

struct Context {
  const std::vector<TimedNote>* notes;
  int64_t origin_us = 0;
  bool keep_silence = false;
  int64_t end_us = 0;
  std::string name;
};

// The song a tempo and a grid give, and how well it keeps the melody.
struct Attempt {
  int tempo = 0;
  int64_t step = COARSE_STEP;
  RtttlSong song;
  std::vector<size_t> token_note;  // per note of the song: the melody's note, or SIZE_MAX
  std::vector<double> errors_us;   // per note of the song that is no pause
  std::vector<NoteProblem> collisions;
  size_t shortened = 0;
  // Of notes held longer than the longest length: the note's index and its length written.
  std::vector<std::pair<size_t, int64_t>> shortened_notes;
  double max_error_us = 0;
  double mean_error_us = 0;
  // Where the source falls silent between notes, how far the song's silence starts from it.
  double max_release_error_us = 0;
  size_t text_size = 0;
  bool lost = false;  // stopped early: it cannot beat the best
};

void add_pauses(Attempt* attempt, int64_t span) {
  for (int64_t length : pause_lengths(span)) {
    attempt->song.notes.push_back(note_of_length(length));
    attempt->token_note.push_back(SIZE_MAX);
  }
}

// Whether the source leaves a silence between `note` and `next` rather than a legato join.
bool falls_silent(const TimedNote& note, const TimedNote& next) {
  int64_t gap = next.start_us - note.end_us;
  return gap >= LEGATO_GAP_US && gap * 4 >= next.start_us - note.start_us;
}

std::string grid_text(int64_t step, int tempo) {
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f", step * sixty_fourth_us(tempo) / 1000);
  return std::string(step == FINE_STEP ? "a 64th, " : "a 32nd, ") + ms +
         " ms at b=" + std::to_string(tempo);
}

// What an attempt must not exceed to stand a chance against the best so far: past it, the
// attempt stops early, lost.
struct Bound {
  size_t collisions = SIZE_MAX;
  double error_step = 1;
  double error_steps = INFINITY;
};

Attempt make_attempt(const Context& context, int tempo, int64_t step, const Bound& bound) {
  const std::vector<TimedNote>& notes = *context.notes;
  const double unit = sixty_fourth_us(tempo);
  Attempt attempt;
  attempt.tempo = tempo;
  attempt.step = step;
  // The grid point of each note kept, and the note.
  std::vector<std::pair<int64_t, size_t>> kept;
  for (size_t i = 0; i < notes.size(); ++i) {
    double at = (notes[i].start_us - context.origin_us) / unit;
    int64_t point = step * std::llround(at / step);
    if (!kept.empty() && point - kept.back().first < SHORTEST_LENGTH) {
      const TimedNote& other = notes[kept.back().second];
      bool longer = notes[i].end_us - notes[i].start_us > other.end_us - other.start_us;
      const TimedNote& lost = longer ? other : notes[i];
      const TimedNote& stays = longer ? notes[i] : other;
      attempt.collisions.push_back({lost.number, lost.start_us, lost.pitch,
                                    "left out: it falls on the point of the grid (" +
                                        grid_text(step, tempo) + ") that note " +
                                        std::to_string(stays.number) +
                                        " takes, which is held as long or longer"});
      if (longer) kept.back() = {std::max(point, kept.back().first), i};
      continue;
    }
    kept.push_back({point, i});
  }
  if (kept.empty()) return attempt;
  if (kept[0].first == 1) kept[0].first = 0;  // a single 64th of silence cannot be written
  if (attempt.collisions.size() > bound.collisions) {
    attempt.lost = true;
    return attempt;
  }
  if (context.keep_silence) add_pauses(&attempt, kept[0].first);
  int64_t end_point = -1;
  if (context.keep_silence) {
    end_point = std::max(std::llround((context.end_us - context.origin_us) / unit),
                         static_cast<long long>(kept.back().first + SHORTEST_LENGTH));
  }
  double error_sum = 0;
  for (size_t k = 0; k < kept.size(); ++k) {
    const TimedNote& note = notes[kept[k].second];
    int64_t point = kept[k].first;
    int64_t room = k + 1 < kept.size() ? kept[k + 1].first - point
                   : end_point >= 0    ? end_point - point
                                       : -1;
    double wanted = (note.end_us - note.start_us) / unit;
    int64_t length = sounding_length(wanted, room);
    if (wanted > LONGEST_LENGTH) {
      ++attempt.shortened;
      attempt.shortened_notes.push_back({kept[k].second, length});
    }
    RtttlNote written = note_of_length(length);
    written.semitone = midi::semitone_of(note.pitch);
    written.octave = midi::octave_of(note.pitch);
    attempt.song.notes.push_back(written);
    attempt.token_note.push_back(kept[k].second);
    double error = std::fabs((note.start_us - context.origin_us) - point * unit);
    attempt.errors_us.push_back(error);
    error_sum += error;
    attempt.max_error_us = std::max(attempt.max_error_us, error);
    if (attempt.collisions.size() >= bound.collisions &&
        std::floor(attempt.max_error_us / bound.error_step) > bound.error_steps) {
      attempt.lost = true;
      return attempt;
    }
    if (room > 0) add_pauses(&attempt, room - length);
    if (k + 1 < kept.size()) {
      const TimedNote& next = notes[kept[k + 1].second];
      if (falls_silent(note, next)) {
        double release = (note.end_us - context.origin_us) - (point + length) * unit;
        attempt.max_release_error_us = std::max(attempt.max_release_error_us, std::fabs(release));
      }
    }
  }
  attempt.mean_error_us = error_sum / kept.size();
  attempt.song.name = context.name;
  attempt.song.tempo = tempo;
  choose_defaults(&attempt.song);
  attempt.text_size = song_text_size(attempt.song);
  return attempt;
}

std::vector<int> candidate_tempos(const QuantizeOptions& options) {
  if (options.tempo) return {std::clamp(options.tempo, SLOWEST_TEMPO, FASTEST_TEMPO)};
  int fastest = std::clamp(options.fastest_tempo, SLOWEST_TEMPO, FASTEST_TEMPO);
  std::vector<int> tempos;
  if (options.tempos == TempoSet::Classic) {
    for (int tempo : CLASSIC_TEMPOS) {
      if (tempo <= fastest) tempos.push_back(tempo);
    }
  } else {
    for (int tempo = SLOWEST_TEMPO; tempo <= fastest; ++tempo) tempos.push_back(tempo);
  }
  return tempos;
}

// What makes one attempt better than another, most important first.
auto ranking(const Attempt& a, const QuantizeOptions& options) {
  const std::vector<int>& own_tempos = options.source_tempos;
  bool own = std::find(own_tempos.begin(), own_tempos.end(), a.tempo) != own_tempos.end();
  double distance =
      own_tempos.empty() ? 0 : std::fabs(std::log(static_cast<double>(a.tempo) / own_tempos[0]));
  double tolerance = std::max(options.tolerance_us, 1.0);
  return std::make_tuple(a.collisions.size(), std::floor(a.max_error_us / tolerance),
                         std::floor(a.max_release_error_us / tolerance), !own, a.text_size,
                         std::floor(a.mean_error_us / tolerance), !is_classic_tempo(a.tempo),
                         distance, a.tempo);
}

Attempt best_attempt(const Context& context, const QuantizeOptions& options) {
  Attempt best;
  bool found = false;
  Bound bound;
  bound.error_step = std::max(options.tolerance_us, 1.0);
  for (int tempo : candidate_tempos(options)) {
    Attempt attempt = make_attempt(context, tempo, COARSE_STEP, bound);
    if (attempt.lost || attempt.max_error_us > EXACT_US || !attempt.collisions.empty()) {
      // The finer grid only where it holds the starts exactly.
      Attempt fine = make_attempt(context, tempo, FINE_STEP, bound);
      if (!fine.lost && fine.max_error_us <= EXACT_US &&
          (attempt.lost || ranking(fine, options) < ranking(attempt, options))) {
        attempt = std::move(fine);
      }
    }
    if (attempt.lost) continue;
    if (!found || ranking(attempt, options) < ranking(best, options)) {
      best = std::move(attempt);
      found = true;
      bound.collisions = best.collisions.size();
      bound.error_steps = std::floor(best.max_error_us / bound.error_step);
    }
  }
  return best;
}

// Ends the song at `max_notes` notes and pauses, and tells from which note on; `trimmed`
// notes after those quantized were left out before, for the same reason.
void cut_to_limit(Attempt* attempt, const std::vector<TimedNote>& notes, size_t max_notes,
                  const std::vector<TimedNote>& trimmed, QuantizeReport* report) {
  std::vector<RtttlNote>& tokens = attempt->song.notes;
  const TimedNote* first_cut = trimmed.empty() ? nullptr : &trimmed.front();
  report->cut = trimmed.size();
  if (max_notes > 0 && tokens.size() > max_notes) {
    for (size_t i = tokens.size(); i-- > max_notes;) {
      if (attempt->token_note[i] == SIZE_MAX) continue;
      first_cut = &notes[attempt->token_note[i]];
      ++report->cut;
    }
    size_t notes_kept = 0;
    for (size_t i = 0; i < max_notes; ++i) notes_kept += attempt->token_note[i] != SIZE_MAX;
    tokens.resize(max_notes);
    attempt->token_note.resize(max_notes);
    attempt->errors_us.resize(notes_kept);
    choose_defaults(&attempt->song);
  }
  if (!first_cut) return;
  std::string left_out =
      report->cut > 1 ? "left out with the " + std::to_string(report->cut - 1) + " notes after it"
                      : "left out";
  report->problems.add(
      {first_cut->number, first_cut->start_us, first_cut->pitch,
       left_out + ": a song holds at most " + std::to_string(max_notes) + " notes and pauses here"},
      "past the note limit");
}

// Waits of more than MAX_WAIT_US from one start to the next (or, kept, before the first)
// shrink to it, and every later note moves that much earlier: no player waits an hour, and
// no text should hold an hour of pauses.
void shorten_long_waits(std::vector<TimedNote>* notes, bool keep_silence, int64_t* end_us,
                        NoteProblems* problems) {
  int64_t shift = 0;
  int64_t previous_start = keep_silence ? 0 : INT64_MIN;
  for (size_t i = 0; i < notes->size(); ++i) {
    TimedNote& note = (*notes)[i];
    note.start_us -= shift;
    note.end_us -= shift;
    if (previous_start != INT64_MIN && note.start_us - previous_start > MAX_WAIT_US) {
      int64_t wait = note.start_us - previous_start;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.1f", wait / 1e6);
      problems->add({note.number, note.start_us + shift, note.pitch,
                     std::string("starts ") + seconds + " s after " +
                         (i ? "the note before it" : "the start") + ": the song waits " +
                         std::to_string(MAX_WAIT_US / 1000000) + " s there"},
                    "after a wait shortened to a minute");
      int64_t cut = wait - MAX_WAIT_US;
      shift += cut;
      note.start_us -= cut;
      note.end_us -= cut;
      if (i) {
        TimedNote& before = (*notes)[i - 1];
        before.end_us = std::min(before.end_us, note.start_us);
      }
    }
    previous_start = note.start_us;
  }
  *end_us -= shift;
  if (!notes->empty()) *end_us = std::min(*end_us, notes->back().start_us + MAX_WAIT_US);
}

void fill_report(const Attempt& attempt, const Context& context, QuantizeReport* report) {
  double unit = sixty_fourth_us(attempt.tempo);
  report->grid_ms = attempt.step * unit / 1000;
  report->shortened = attempt.shortened;
  report->collided = attempt.collisions.size();
  for (const NoteProblem& collision : attempt.collisions) {
    report->problems.add(collision, "left out on the grid point of a longer note");
  }
  for (const auto& [index, written] : attempt.shortened_notes) {
    const TimedNote& note = (*context.notes)[index];
    NoteProblem problem{note.number, note.start_us, note.pitch, ""};
    if (report->problems.names(note.number)) {
      problem.why = "held " + seconds_text(note.end_us - note.start_us) + ", sounds for " +
                    seconds_text(static_cast<int64_t>(std::llround(written * unit))) +
                    ": no note of the notation is longer than a dotted whole note";
    }
    report->problems.add(std::move(problem), "held longer than a dotted whole note");
  }
  int64_t length = 0;
  int64_t source_end = context.origin_us;
  for (size_t i = 0; i < attempt.song.notes.size(); ++i) {
    length += length_of(attempt.song.notes[i]);
    size_t note = attempt.token_note[i];
    if (note == SIZE_MAX) {
      ++report->pauses;
    } else {
      ++report->notes_out;
      source_end = (*context.notes)[note].end_us;
    }
  }
  if (context.keep_silence && report->cut == 0) source_end = std::max(source_end, context.end_us);
  double error_sum = 0;
  report->max_start_error_ms = 0;
  for (double error : attempt.errors_us) {
    report->max_start_error_ms = std::max(report->max_start_error_ms, error / 1000);
    error_sum += error;
  }
  report->mean_start_error_ms =
      attempt.errors_us.empty() ? 0 : error_sum / attempt.errors_us.size() / 1000;
  report->length_error_ms = (length * unit - (source_end - context.origin_us)) / 1000;
}

}  // namespace

QuantizedSong quantize(const std::vector<TimedNote>& melody, const std::string& name,
                       const QuantizeOptions& options) {
  QuantizedSong result;
  QuantizeReport& report = result.report;
  report.notes_in = melody.size();
  FittedMelody fitted = fit_octaves(melody, options.octaves, options.octave_fit);
  report.transposed_octaves = fitted.transposed_octaves;
  report.moved = fitted.moved;
  report.omitted = fitted.omitted;
  report.problems = fitted.problems;
  Context context;
  context.end_us = options.end_us;
  shorten_long_waits(&fitted.notes, options.keep_silence, &context.end_us, &report.problems);
  // Each note takes a note of the song or more: past the limit, no note is written. One
  // more stays for the time to it.
  std::vector<TimedNote> trimmed;
  if (options.max_notes > 0 && fitted.notes.size() > options.max_notes + 1) {
    trimmed.assign(fitted.notes.begin() + options.max_notes + 1, fitted.notes.end());
    fitted.notes.resize(options.max_notes + 1);
  }
  context.notes = &fitted.notes;
  context.keep_silence = options.keep_silence;
  context.name = name;
  if (!options.keep_silence && !fitted.notes.empty()) {
    context.origin_us = fitted.notes.front().start_us;
  }
  Attempt best = best_attempt(context, options);
  cut_to_limit(&best, fitted.notes, options.max_notes, trimmed, &report);
  fill_report(best, context, &report);
  result.song = std::move(best.song);
  result.song.name = name;
  result.song.tempo = best.tempo ? best.tempo : result.song.tempo;
  return result;
}

std::string describe(const QuantizeReport& report, int tempo) {
  std::string text = std::to_string(report.notes_in) + " notes in, " +
                     std::to_string(report.notes_out) + " out and " +
                     std::to_string(report.pauses) + " pauses; b=" + std::to_string(tempo) +
                     " on a grid of " + milliseconds(report.grid_ms) + "; start error at most " +
                     milliseconds(report.max_start_error_ms) + ", " +
                     milliseconds(report.mean_start_error_ms) + " on average; length ";
  double error = report.length_error_ms;
  if (std::fabs(error) < 0.05) return text + "as the source's";
  return text + milliseconds(std::fabs(error)) + (error > 0 ? " longer" : " shorter");
}

}  // namespace songpack
