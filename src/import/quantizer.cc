#include "import/quantizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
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

// Where the notes fall on a grid of `step` 64ths at `tempo`: the grid point of each note
// kept, and the note; and the notes left out because another took their point.
struct Placement {
  std::vector<std::pair<int64_t, size_t>> kept;
  std::vector<NoteProblem> collisions;
};

Placement place_notes(const Context& context, int tempo, int64_t step) {
  const std::vector<TimedNote>& notes = *context.notes;
  const double unit = sixty_fourth_us(tempo);
  Placement placement;
  std::vector<std::pair<int64_t, size_t>>& kept = placement.kept;
  for (size_t i = 0; i < notes.size(); ++i) {
    double at = (notes[i].start_us - context.origin_us) / unit;
    int64_t point = step * std::llround(at / step);
    if (!kept.empty() && point - kept.back().first < SHORTEST_LENGTH) {
      const TimedNote& other = notes[kept.back().second];
      bool longer = notes[i].end_us - notes[i].start_us > other.end_us - other.start_us;
      const TimedNote& lost = longer ? other : notes[i];
      const TimedNote& stays = longer ? notes[i] : other;
      placement.collisions.push_back({lost.number, lost.start_us, lost.pitch,
                                      "left out: it falls on the point of the grid (" +
                                          grid_text(step, tempo) + ") that note " +
                                          std::to_string(stays.number) +
                                          " takes, which is held as long or longer"});
      if (longer) kept.back() = {std::max(point, kept.back().first), i};
      continue;
    }
    kept.push_back({point, i});
  }
  if (!kept.empty() && kept[0].first == 1)
    kept[0].first = 0;  // a single 64th of silence cannot be written
  return placement;
}

// The 64ths the last note kept sounds for when nothing follows it.
int64_t last_note_length(const Context& context, const Placement& placement, int tempo) {
  const TimedNote& note = (*context.notes)[placement.kept.back().second];
  return sounding_length((note.end_us - note.start_us) / sixty_fourth_us(tempo), -1);
}

// The song of `placement`: pauses from the song's start to the first note when `lead`, and
// after the last note to `end_point` when that is not -1.
void build_tokens(const Context& context, Placement placement, bool lead, int64_t end_point,
                  const Bound& bound, Attempt* attempt) {
  const std::vector<TimedNote>& notes = *context.notes;
  const int tempo = attempt->tempo;
  const double unit = sixty_fourth_us(tempo);
  const std::vector<std::pair<int64_t, size_t>>& kept = placement.kept;
  attempt->collisions = std::move(placement.collisions);
  if (lead) add_pauses(attempt, kept[0].first);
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
      ++attempt->shortened;
      attempt->shortened_notes.push_back({kept[k].second, length});
    }
    RtttlNote written = note_of_length(length);
    written.semitone = midi::semitone_of(note.pitch);
    written.octave = midi::octave_of(note.pitch);
    attempt->song.notes.push_back(written);
    attempt->token_note.push_back(kept[k].second);
    double error = std::fabs((note.start_us - context.origin_us) - point * unit);
    attempt->errors_us.push_back(error);
    error_sum += error;
    attempt->max_error_us = std::max(attempt->max_error_us, error);
    if (attempt->collisions.size() >= bound.collisions &&
        std::floor(attempt->max_error_us / bound.error_step) > bound.error_steps) {
      attempt->lost = true;
      return;
    }
    if (room > 0) add_pauses(attempt, room - length);
    if (k + 1 < kept.size()) {
      const TimedNote& next = notes[kept[k + 1].second];
      if (falls_silent(note, next)) {
        double release = (note.end_us - context.origin_us) - (point + length) * unit;
        attempt->max_release_error_us = std::max(attempt->max_release_error_us, std::fabs(release));
      }
    }
  }
  attempt->mean_error_us = error_sum / kept.size();
  attempt->song.name = context.name;
  attempt->song.tempo = tempo;
  choose_defaults(&attempt->song);
  attempt->text_size = song_text_size(attempt->song);
}

Attempt make_attempt(const Context& context, int tempo, int64_t step, const Bound& bound) {
  const double unit = sixty_fourth_us(tempo);
  Attempt attempt;
  attempt.tempo = tempo;
  attempt.step = step;
  Placement placement = place_notes(context, tempo, step);
  if (placement.kept.empty()) {
    attempt.collisions = std::move(placement.collisions);
    return attempt;
  }
  if (placement.collisions.size() > bound.collisions) {
    attempt.collisions = std::move(placement.collisions);
    attempt.lost = true;
    return attempt;
  }
  int64_t end_point = -1;
  if (context.keep_silence) {
    end_point = std::max(std::llround((context.end_us - context.origin_us) / unit),
                         static_cast<long long>(placement.kept.back().first + SHORTEST_LENGTH));
  }
  build_tokens(context, std::move(placement), context.keep_silence, end_point, bound, &attempt);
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
// What the order above compares, of one voice or of the voices of a group together.
struct Measures {
  int tempo = 0;
  size_t collisions = 0;
  double max_error_us = 0;
  double max_release_error_us = 0;
  size_t text_size = 0;
  double mean_error_us = 0;
};

auto ranking(const Measures& a, const QuantizeOptions& options) {
  const std::vector<int>& own_tempos = options.source_tempos;
  bool own = std::find(own_tempos.begin(), own_tempos.end(), a.tempo) != own_tempos.end();
  double distance =
      own_tempos.empty() ? 0 : std::fabs(std::log(static_cast<double>(a.tempo) / own_tempos[0]));
  double tolerance = std::max(options.tolerance_us, 1.0);
  return std::make_tuple(a.collisions, std::floor(a.max_error_us / tolerance),
                         std::floor(a.max_release_error_us / tolerance), !own, a.text_size,
                         std::floor(a.mean_error_us / tolerance), !is_classic_tempo(a.tempo),
                         distance, a.tempo);
}

auto ranking(const Attempt& a, const QuantizeOptions& options) {
  return ranking(Measures{a.tempo, a.collisions.size(), a.max_error_us, a.max_release_error_us,
                          a.text_size, a.mean_error_us},
                 options);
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
// notes after those quantized, the first of them `first_trimmed`, were left out before, for
// the same reason.
void cut_to_limit(Attempt* attempt, const std::vector<TimedNote>& notes, size_t max_notes,
                  const TimedNote* first_trimmed, size_t trimmed, QuantizeReport* report) {
  std::vector<RtttlNote>& tokens = attempt->song.notes;
  const TimedNote* first_cut = first_trimmed;
  report->cut = trimmed;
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

// ---- Voices quantized together ----

// An attempt of every voice of a group on one tempo and grid, and their measures together.
struct GroupAttempt {
  int tempo = 0;
  int64_t step = COARSE_STEP;
  std::vector<Attempt> voices;
  Measures measures;
  bool lost = false;  // stopped early: it cannot beat the best
};

// As make_attempt() does for one voice, the attempt stops as soon as it is sure to lose on the
// first two points against `bound`: the notes left out in all voices, then the largest start
// error in any.
GroupAttempt make_group_attempt(const std::vector<Context>& contexts, int tempo, int64_t step,
                                const Bound& bound) {
  const double unit = sixty_fourth_us(tempo);
  GroupAttempt group;
  group.tempo = tempo;
  group.step = step;
  std::vector<Placement> placements;
  // Every voice ends where the longest ends: the last note of each sounds, or pauses, to it.
  int64_t end_point = 0;
  for (const Context& context : contexts) {
    placements.push_back(place_notes(context, tempo, step));
    const Placement& placement = placements.back();
    if (placement.kept.empty()) continue;
    const int64_t last = placement.kept.back().first;
    end_point =
        std::max(end_point,
                 context.keep_silence
                     ? std::max<int64_t>(std::llround((context.end_us - context.origin_us) / unit),
                                         last + SHORTEST_LENGTH)
                     : last + last_note_length(context, placement, tempo));
  }
  Measures& measures = group.measures;
  measures.tempo = tempo;
  size_t collisions = 0;
  for (const Placement& placement : placements) collisions += placement.collisions.size();
  if (collisions > bound.collisions) {
    group.lost = true;
    return group;
  }
  // With as many notes lost as the best, a voice whose start error is worse loses it all.
  Bound voice_bound;
  if (collisions == bound.collisions) {
    voice_bound.collisions = 0;
    voice_bound.error_step = bound.error_step;
    voice_bound.error_steps = bound.error_steps;
  }
  double error_sum = 0;
  size_t errors = 0;
  for (size_t v = 0; v < contexts.size(); ++v) {
    Attempt attempt;
    attempt.tempo = tempo;
    attempt.step = step;
    if (placements[v].kept.empty()) {
      attempt.collisions = std::move(placements[v].collisions);
    } else {
      // Each voice starts at the song's start, with pauses to its first note.
      build_tokens(contexts[v], std::move(placements[v]), true, end_point, voice_bound, &attempt);
      if (attempt.lost) {
        group.lost = true;
        return group;
      }
    }
    measures.collisions += attempt.collisions.size();
    measures.max_error_us = std::max(measures.max_error_us, attempt.max_error_us);
    measures.max_release_error_us =
        std::max(measures.max_release_error_us, attempt.max_release_error_us);
    measures.text_size += attempt.text_size;
    error_sum += attempt.mean_error_us * attempt.errors_us.size();
    errors += attempt.errors_us.size();
    group.voices.push_back(std::move(attempt));
  }
  measures.mean_error_us = errors ? error_sum / errors : 0;
  return group;
}

GroupAttempt best_group_attempt(const std::vector<Context>& contexts,
                                const QuantizeOptions& options) {
  GroupAttempt best;
  bool found = false;
  Bound bound;
  bound.error_step = std::max(options.tolerance_us, 1.0);
  for (int tempo : candidate_tempos(options)) {
    GroupAttempt attempt = make_group_attempt(contexts, tempo, COARSE_STEP, bound);
    if (attempt.lost || attempt.measures.max_error_us > EXACT_US ||
        attempt.measures.collisions > 0) {
      // The finer grid only where it holds the starts exactly.
      GroupAttempt fine = make_group_attempt(contexts, tempo, FINE_STEP, bound);
      if (!fine.lost && fine.measures.max_error_us <= EXACT_US &&
          (attempt.lost || ranking(fine.measures, options) < ranking(attempt.measures, options))) {
        attempt = std::move(fine);
      }
    }
    if (attempt.lost) continue;
    if (!found || ranking(attempt.measures, options) < ranking(best.measures, options)) {
      best = std::move(attempt);
      found = true;
      bound.collisions = best.measures.collisions;
      bound.error_steps = std::floor(best.measures.max_error_us / bound.error_step);
    }
  }
  return best;
}

// The 64ths a song's notes and pauses last.
int64_t song_length(const RtttlSong& song) {
  int64_t length = 0;
  for (const RtttlNote& note : song.notes) length += length_of(note);
  return length;
}

// Whether `end` falls a single 64th after the start of one of `song`'s notes: a note or a
// pause cut there would leave a 64th, which no length writes.
bool cuts_to_a_64th(const RtttlSong& song, int64_t end) {
  int64_t at = 0;
  for (const RtttlNote& note : song.notes) {
    if (end == at + 1 && end < at + length_of(note)) return true;
    at += length_of(note);
    if (at >= end) break;
  }
  return false;
}

// Ends the attempt's song at `end` 64ths, a note that sounds past it cut short, and tells the
// first note left out for it.
void end_voice_at(Attempt* attempt, const std::vector<TimedNote>& notes, int64_t end,
                  size_t cut_voice, size_t max_notes, QuantizeReport* report) {
  std::vector<RtttlNote>& tokens = attempt->song.notes;
  std::vector<RtttlNote> kept_tokens;
  std::vector<size_t> kept_notes;
  const TimedNote* first_cut = nullptr;
  size_t cut = 0, notes_kept = 0;
  int64_t at = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const int64_t length = length_of(tokens[i]);
    const size_t note = attempt->token_note[i];
    if (at >= end) {
      if (note != SIZE_MAX) {
        if (!first_cut) first_cut = &notes[note];
        ++cut;
      }
      continue;
    }
    if (at + length <= end) {
      kept_tokens.push_back(tokens[i]);
      kept_notes.push_back(note);
      notes_kept += note != SIZE_MAX;
    } else if (note == SIZE_MAX) {
      for (int64_t pause : pause_lengths(end - at)) {
        kept_tokens.push_back(note_of_length(pause));
        kept_notes.push_back(SIZE_MAX);
      }
    } else {
      // The longest length that leaves no single 64th before the end, then pauses to it.
      const int64_t room = end - at;
      RtttlNote shortened = note_of_length(SHORTEST_LENGTH);
      for (int64_t candidate : note_lengths()) {
        if (candidate <= room && room - candidate != 1) {
          shortened = note_of_length(candidate);
          break;
        }
      }
      shortened.semitone = tokens[i].semitone;
      shortened.octave = tokens[i].octave;
      kept_tokens.push_back(shortened);
      kept_notes.push_back(note);
      ++notes_kept;
      for (int64_t pause : pause_lengths(room - length_of(shortened))) {
        kept_tokens.push_back(note_of_length(pause));
        kept_notes.push_back(SIZE_MAX);
      }
    }
    at += length;
  }
  tokens = std::move(kept_tokens);
  attempt->token_note = std::move(kept_notes);
  attempt->errors_us.resize(std::min(attempt->errors_us.size(), notes_kept));
  choose_defaults(&attempt->song);
  if (!first_cut) return;
  report->cut += cut;
  std::string left_out =
      cut > 1 ? "left out with the " + std::to_string(cut - 1) + " notes after it" : "left out";
  report->problems.add(
      {first_cut->number, first_cut->start_us, first_cut->pitch,
       left_out + ": the voices end together where voice " + std::to_string(cut_voice + 1) +
           " reaches the limit of " + std::to_string(max_notes) + " notes and pauses"},
      "past the note limit");
}

// Waits of more than MAX_WAIT_US from one start to the next, in any voice, shrink to it, and
// every later note of every voice moves that much earlier, as shorten_long_waits() does for
// one voice: the voices stay in step. A note sounding over the wait ends where the music
// goes on.
void shorten_long_waits_in_step(std::vector<std::vector<TimedNote>>* voices, bool keep_silence,
                                int64_t* end_us, std::vector<NoteProblems*> problems) {
  struct Start {
    int64_t us;
    size_t voice, index;
  };
  std::vector<Start> starts;
  for (size_t v = 0; v < voices->size(); ++v) {
    for (size_t i = 0; i < (*voices)[v].size(); ++i)
      starts.push_back({(*voices)[v][i].start_us, v, i});
  }
  std::stable_sort(starts.begin(), starts.end(),
                   [](const Start& a, const Start& b) { return a.us < b.us; });
  std::vector<size_t> done(voices->size(), 0);  // per voice, the notes moved so far
  int64_t shift = 0;
  int64_t previous_start = keep_silence ? 0 : INT64_MIN;
  for (const Start& start : starts) {
    TimedNote& note = (*voices)[start.voice][start.index];
    note.start_us -= shift;
    note.end_us -= shift;
    if (previous_start != INT64_MIN && note.start_us - previous_start > MAX_WAIT_US) {
      int64_t wait = note.start_us - previous_start;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.1f", wait / 1e6);
      problems[start.voice]->add(
          {note.number, note.start_us + shift, note.pitch,
           std::string("starts ") + seconds + " s after " +
               (&start == &starts.front() ? "the start" : "the note before it") +
               ": the song waits " + std::to_string(MAX_WAIT_US / 1000000) + " s there"},
          "after a wait shortened to a minute");
      int64_t cut = wait - MAX_WAIT_US;
      shift += cut;
      note.start_us -= cut;
      note.end_us -= cut;
      for (size_t v = 0; v < voices->size(); ++v) {
        if (done[v] == 0) continue;
        TimedNote& before = (*voices)[v][done[v] - 1];
        before.end_us = std::min(before.end_us, note.start_us);
      }
    }
    previous_start = note.start_us;
    done[start.voice] = start.index + 1;
  }
  *end_us -= shift;
  if (!starts.empty()) *end_us = std::min(*end_us, previous_start + MAX_WAIT_US);
}

}  // namespace

MelodyIntake::MelodyIntake(const QuantizeOptions& options, int octave_shift)
    : max_notes_(options.max_notes),
      fitter_(options.octaves, options.octave_fit, octave_shift),
      previous_start_(options.keep_silence ? 0 : INT64_MIN) {}

// Waits of more than MAX_WAIT_US from one start to the next (or, kept, before the first)
// shrink to it, and every later note moves that much earlier: no player waits an hour, and
// no text should hold an hour of pauses. Each song writes a note or more for each note it
// takes: past the limit, and one more for the time to it, no note is held.
void MelodyIntake::add(TimedNote note) {
  ++notes_in_;
  if (!fitter_.fit(&note)) return;
  note.start_us -= wait_shift_;
  note.end_us -= wait_shift_;
  if (previous_start_ != INT64_MIN && note.start_us - previous_start_ > MAX_WAIT_US) {
    int64_t wait = note.start_us - previous_start_;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", wait / 1e6);
    wait_problems_.add(
        {note.number, note.start_us + wait_shift_, note.pitch,
         std::string("starts ") + seconds + " s after " +
             (fitted_any_ ? "the note before it" : "the start") + ": the song waits " +
             std::to_string(MAX_WAIT_US / 1000000) + " s there"},
        "after a wait shortened to a minute");
    int64_t cut = wait - MAX_WAIT_US;
    wait_shift_ += cut;
    note.start_us -= cut;
    note.end_us -= cut;
    // The note before, when it is held; one past the limit is told by its start alone.
    if (fitted_any_ && !first_trimmed_)
      held_.back().end_us = std::min(held_.back().end_us, note.start_us);
  }
  previous_start_ = note.start_us;
  fitted_any_ = true;
  if (max_notes_ > 0 && held_.size() >= max_notes_ + 1) {
    if (!first_trimmed_) first_trimmed_ = note;
    ++trimmed_;
    return;
  }
  held_.push_back(note);
}

QuantizedSong quantize(const std::vector<TimedNote>& melody, const std::string& name,
                       const QuantizeOptions& options) {
  MelodyIntake intake(options, best_octave_shift(melody, options.octaves, options.octave_fit));
  for (const TimedNote& note : melody) intake.add(note);
  return quantize(std::move(intake), name, options);
}

QuantizedSong quantize(MelodyIntake intake, const std::string& name,
                       const QuantizeOptions& options) {
  QuantizedSong result;
  QuantizeReport& report = result.report;
  report.notes_in = intake.notes_in_;
  report.transposed_octaves = intake.fitter_.transposed_octaves();
  report.moved = intake.fitter_.moved();
  report.omitted = intake.fitter_.omitted();
  report.problems = intake.fitter_.problems();
  report.problems.add_all(intake.wait_problems_);
  std::vector<TimedNote>& notes = intake.held_;
  Context context;
  context.end_us = options.end_us - intake.wait_shift_;
  if (intake.fitted_any_) {
    context.end_us = std::min(context.end_us, intake.previous_start_ + MAX_WAIT_US);
  }
  context.notes = &notes;
  context.keep_silence = options.keep_silence;
  context.name = name;
  if (!options.keep_silence && !notes.empty()) context.origin_us = notes.front().start_us;
  Attempt best = best_attempt(context, options);
  cut_to_limit(&best, notes, options.max_notes,
               intake.first_trimmed_ ? &*intake.first_trimmed_ : nullptr, intake.trimmed_, &report);
  fill_report(best, context, &report);
  result.song = std::move(best.song);
  result.song.name = name;
  result.song.tempo = best.tempo ? best.tempo : result.song.tempo;
  return result;
}

std::vector<QuantizedSong> quantize_voices(const std::vector<std::vector<TimedNote>>& voices,
                                           const std::string& name,
                                           const QuantizeOptions& options) {
  const size_t count = voices.size();
  std::vector<QuantizedSong> results(count);
  std::vector<FittedMelody> fitted;
  std::vector<NoteProblems*> problems;
  // The voices move by octaves together, so that each keeps its place among the others.
  const int shift = best_octave_shift(voices, options.octaves, options.octave_fit);
  for (size_t v = 0; v < count; ++v) {
    QuantizeReport& report = results[v].report;
    report.notes_in = voices[v].size();
    fitted.push_back(fit_octaves_by(voices[v], options.octaves, options.octave_fit, shift));
    report.transposed_octaves = fitted[v].transposed_octaves;
    report.moved = fitted[v].moved;
    report.omitted = fitted[v].omitted;
    report.problems = fitted[v].problems;
    problems.push_back(&report.problems);
  }
  std::vector<std::vector<TimedNote>> notes;
  for (FittedMelody& voice : fitted) notes.push_back(std::move(voice.notes));
  int64_t end_us = options.end_us;
  shorten_long_waits_in_step(&notes, options.keep_silence, &end_us, problems);
  // The song starts with the first note of any voice, or at time 0 when the silence stays.
  int64_t origin_us = INT64_MAX;
  for (const std::vector<TimedNote>& voice : notes) {
    if (!voice.empty()) origin_us = std::min(origin_us, voice.front().start_us);
  }
  if (options.keep_silence || origin_us == INT64_MAX) origin_us = 0;
  std::vector<std::vector<TimedNote>> trimmed(count);
  std::vector<Context> contexts(count);
  for (size_t v = 0; v < count; ++v) {
    if (options.max_notes > 0 && notes[v].size() > options.max_notes + 1) {
      trimmed[v].assign(notes[v].begin() + options.max_notes + 1, notes[v].end());
      notes[v].resize(options.max_notes + 1);
    }
    contexts[v].notes = &notes[v];
    contexts[v].origin_us = origin_us;
    contexts[v].keep_silence = options.keep_silence;
    contexts[v].end_us = end_us;
    contexts[v].name = name;
  }
  GroupAttempt best = best_group_attempt(contexts, options);
  // A voice past the note limit ends there, and so then do the others.
  std::optional<std::pair<int64_t, size_t>> end;  // in 64ths, and the voice cut
  for (size_t v = 0; v < count; ++v) {
    const size_t tokens = best.voices[v].song.notes.size();
    cut_to_limit(&best.voices[v], notes[v], options.max_notes,
                 trimmed[v].empty() ? nullptr : &trimmed[v].front(), trimmed[v].size(),
                 &results[v].report);
    if (best.voices[v].song.notes.size() < tokens || !trimmed[v].empty()) {
      const int64_t length = song_length(best.voices[v].song);
      if (!end || length < end->first) end = std::make_pair(length, v);
    }
  }
  if (end) {
    int64_t at = end->first;
    for (bool again = true; again && at > 0;) {
      again = false;
      for (const Attempt& voice : best.voices) {
        if (cuts_to_a_64th(voice.song, at)) {
          --at;
          again = true;
        }
      }
    }
    for (size_t v = 0; v < count; ++v) {
      if (song_length(best.voices[v].song) > at) {
        end_voice_at(&best.voices[v], notes[v], at, end->second, options.max_notes,
                     &results[v].report);
      }
    }
  }
  // Every voice lasts as long as the song: its length is the song's, against the source's end
  // in any voice.
  std::optional<double> length_error;
  for (size_t v = 0; v < count; ++v) {
    fill_report(best.voices[v], contexts[v], &results[v].report);
    if (results[v].report.notes_out == 0) continue;
    const double error = results[v].report.length_error_ms;
    length_error = length_error ? std::min(*length_error, error) : error;
  }
  for (size_t v = 0; v < count; ++v) {
    if (length_error) results[v].report.length_error_ms = *length_error;
    results[v].song = std::move(best.voices[v].song);
    results[v].song.name = name;
    results[v].song.tempo = best.tempo ? best.tempo : results[v].song.tempo;
  }
  return results;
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
