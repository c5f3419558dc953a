#include "import/timed_note.h"

#include <algorithm>
#include <cstdio>

#include "midi/midi_format.h"

namespace songpack {

std::string describe(const NoteProblem& problem) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", problem.start_us / 1e6);
  return "note " + std::to_string(problem.number) + " at " + seconds + " s, " +
         midi::note_name(problem.pitch) + " (" + std::to_string(problem.pitch) +
         "): " + problem.why;
}

bool NoteProblems::names(size_t number) const {
  return named_.size() < NAMED_PROBLEMS || number < named_.back().number;
}

void NoteProblems::add(NoteProblem problem, const std::string& kind) {
  ++count_;
  ++kinds_[kind];
  if (!names(problem.number)) return;
  // After those of a lower or equal number, so that problems of one note keep their order.
  auto at = std::upper_bound(
      named_.begin(), named_.end(), problem.number,
      [](size_t number, const NoteProblem& named) { return number < named.number; });
  size_t index = static_cast<size_t>(at - named_.begin());
  named_.insert(at, std::move(problem));
  named_kind_of_.insert(named_kind_of_.begin() + static_cast<long>(index), kind);
  ++named_kinds_[kind];
  if (named_.size() > NAMED_PROBLEMS) {
    --named_kinds_[named_kind_of_.back()];
    named_.pop_back();
    named_kind_of_.pop_back();
  }
}

void NoteProblems::count(const std::string& kind) {
  ++count_;
  ++kinds_[kind];
}

void NoteProblems::add_all(const NoteProblems& other) {
  for (size_t i = 0; i < other.named_.size(); ++i) add(other.named_[i], other.named_kind_of_[i]);
  for (const auto& [kind, number] : other.kinds_) {
    auto named = other.named_kinds_.find(kind);
    size_t unnamed = number - (named == other.named_kinds_.end() ? 0 : named->second);
    count_ += unnamed;
    kinds_[kind] += unnamed;
  }
}

bool NoteProblems::changes_the_music() const {
  for (const auto& kind : kinds_) {
    if (kind.first.rfind("left out of chords", 0) != 0 &&
        kind.first.rfind("left out under", 0) != 0) {
      return true;
    }
  }
  return false;
}

std::string NoteProblems::rest() const {
  if (count_ <= named_.size()) return "";
  std::string text =
      std::to_string(count_ - named_.size()) + " more notes not written as the source has them:";
  bool first = true;
  for (const auto& [kind, number] : kinds_) {
    auto named = named_kinds_.find(kind);
    size_t unnamed = number - (named == named_kinds_.end() ? 0 : named->second);
    if (unnamed == 0) continue;
    text += (first ? " " : ", ") + std::to_string(unnamed) + " " + kind;
    first = false;
  }
  return text;
}

}  // namespace songpack
