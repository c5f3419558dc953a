// A note of a melody on its way from a source to the notation: when it sounds, at what pitch,
// and which note of the source it was, so that what becomes of it can be told.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace songpack {

struct TimedNote {
  TimedNote() = default;
  TimedNote(int64_t start, int64_t end, int note_pitch, size_t note_number)
      : start_us(start),
        end_us(end),
        pitch(note_pitch),
        number(static_cast<uint32_t>(note_number)) {}

  int64_t start_us = 0;
  int64_t end_us = 0;
  int pitch = 60;       // the MIDI note number: 60 is c4
  uint32_t number = 0;  // its number among the source voice's notes, from 1: a million at most
};

/// A note that could not be written as the source has it, and why.
struct NoteProblem {
  size_t number = 0;
  int64_t start_us = 0;
  int pitch = 0;
  std::string why;  // lower case, no final period
  /// Whether it changes the music the source means, rather than what a buzzer must leave
  /// out anyway: a chord's lower notes are left out of every song, and told as notes.
  bool warning = true;
};

/// "note 12 at 3.250 s, d3 (50): <why>".
std::string describe(const NoteProblem& problem);

/// How many problems are named; the rest are counted.
constexpr size_t NAMED_PROBLEMS = 20;

/// The notes that could not be written as the source has them: the NAMED_PROBLEMS of them
/// with the lowest numbers named, and every one counted by its kind. Memory stays bounded
/// however many notes a source has.
class NoteProblems {
 public:
  /// Whether a problem of note `number` would be named: else the caller need not word it.
  bool names(size_t number) const;
  /// Counts a problem of `kind` ("moved by octaves"), and keeps `problem` if it is named.
  void add(NoteProblem problem, const std::string& kind);
  /// Counts a problem that is not named, without its words.
  void count(const std::string& kind);
  void add_all(const NoteProblems& other);

  /// By number.
  const std::vector<NoteProblem>& named() const { return named_; }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const std::map<std::string, size_t>& kinds() const { return kinds_; }
  /// Of the problems not named, how many of each kind: "1115 more notes not written as the
  /// source has them: 1100 left out as a chord's, 15 moved by octaves"; empty when all are.
  std::string rest() const;
  /// Whether any problem changes the music the source means: all but the notes that chords
  /// leave out (a chord's other notes, a note under a held one), which every song leaves out
  /// and which are told as notes.
  bool changes_the_music() const;

 private:
  std::vector<NoteProblem> named_;
  std::map<std::string, size_t> kinds_;
  std::map<std::string, size_t> named_kinds_;
  std::vector<std::string> named_kind_of_;  // per named problem
  size_t count_ = 0;
};

}  // namespace songpack
