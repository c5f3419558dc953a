#include "import/spare_voices.h"

#include <algorithm>

namespace songpack {

std::optional<size_t> SpareVoices::take(const TimedNote& note) {
  for (size_t v = 0; v < lines_.size(); ++v) {
    std::vector<TimedNote>& line = lines_[v];
    auto next = std::upper_bound(
        line.begin(), line.end(), note.start_us,
        [](int64_t start, const TimedNote& other) { return start < other.start_us; });
    if (next != line.end() && next->start_us < note.end_us) continue;
    if (next != line.begin()) {
      TimedNote& before = *(next - 1);
      if (before.end_us > note.start_us &&
          (before.start_us >= note.start_us || before.end_us - note.start_us > window_us_)) {
        continue;
      }
      before.end_us = std::min(before.end_us, note.start_us);
    }
    line.insert(next, note);
    return v;
  }
  return std::nullopt;
}

}  // namespace songpack
