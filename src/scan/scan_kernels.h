// The byte scans that run over every byte of a song source, written once for any vector
// width: instantiated with SSE2 vectors in the usual build and with AVX2 vectors in a file
// of their own compiled for AVX2, and chosen when the program runs. Everything here has
// internal linkage, so that code built for AVX2 never stands in for the rest.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scan/scan_result.h"

namespace songpack {
namespace {

// V is one of the vector types of scan_vectors.h.

// Whether each byte of a block is one of a few chosen bytes. BY_TABLE, where the vectors can
// look up a table and the bytes differ in their low four bits and are below 128: one lookup
// and one compare tell it. The table holds each chosen byte at its low four bits, and a byte
// is chosen when its entry is itself; entries no byte chose hold 128, which no byte below
// 128 equals, and bytes from 128 up look up zero. Otherwise a compare per chosen byte.
template <class V, size_t N, bool BY_TABLE>
class ByteSet {
 public:
  using Block = typename V::Block;

  static bool fits_table(const std::array<char, N>& bytes) {
    unsigned seen = 0;
    for (char c : bytes) {
      const unsigned char byte = static_cast<unsigned char>(c);
      if (byte >= 128 || (seen & (1u << (byte & 15))) != 0) return false;
      seen |= 1u << (byte & 15);
    }
    return V::HAS_LOOKUP;
  }

  explicit ByteSet(const std::array<char, N>& bytes) {
    if constexpr (BY_TABLE) {
      unsigned char entries[16];
      std::memset(entries, 128, sizeof entries);
      for (char c : bytes)
        entries[static_cast<unsigned char>(c) & 15] = static_cast<unsigned char>(c);
      table_ = V::table(entries);
    } else {
      for (size_t i = 0; i < N; ++i) each_[i] = V::splat(bytes[i]);
    }
  }

  Block match(Block block) const {
    if constexpr (BY_TABLE) {
      return V::eq(V::lookup(table_, block), block);
    } else if constexpr (N == 0) {
      return V::zero();
    } else {
      Block found = V::eq(block, each_[0]);
      for (size_t i = 1; i < N; ++i) found = V::either(found, V::eq(block, each_[i]));
      return found;
    }
  }

 private:
  Block table_{};
  Block each_[BY_TABLE || N == 0 ? 1 : N]{};
};

// What a scan of wide_scan stops at: the kinds of source_scan.h, and two more for the passes
// that need less.
enum class Rules {
  Marker,        // the marker and the end byte only
  Lines,         // ScanMode::Lines
  BlockComment,  // ScanMode::BlockComment
  RestOfLine,    // ScanMode::RestOfLine
  LineComment,   // ScanMode::LineComment
  String,        // ScanMode::String
  Character,     // ScanMode::Character
  CommentClose,  // "*/" only
};

// The single bytes that stop a scan of rules R, but for the marker's and the line break
// (whose low four bits are those of Ctrl+Z, so that it would keep the rest from a table).
template <Rules R>
auto other_stops(char end) {
  if constexpr (R == Rules::Lines) {
    return std::array<char, 2>{end, '\\'};
  } else if constexpr (R == Rules::RestOfLine) {
    return std::array<char, 6>{end, '\\', '/', '"', '\'', '#'};
  } else if constexpr (R == Rules::String) {
    return std::array<char, 3>{end, '"', '\\'};
  } else if constexpr (R == Rules::Character) {
    return std::array<char, 3>{end, '\'', '\\'};
  } else if constexpr (R == Rules::CommentClose) {
    return std::array<char, 0>{};  // the closer is a pair
  } else {
    return std::array<char, 1>{end};
  }
}

// The same with the marker's first byte ahead of them.
template <size_t N>
std::array<char, N + 1> with_first(char first, const std::array<char, N>& rest) {
  std::array<char, N + 1> all{};
  all[0] = first;
  for (size_t i = 0; i < N; ++i) all[i + 1] = rest[i];
  return all;
}

// The one loop behind the scans of source_scan.h, marker_scan.h and find_comment_close. It
// takes the blocks a group at a time: a quick test shows whether anything in the group may
// be a stop, and only then is each block of the group looked at closely, by a test of the
// pairs whole (the marker by its first and last bytes, "/*" and "*/" by both of theirs),
// and each place that passes that by itself. The quick test takes each pair by one of its
// bytes (the marker's first, the star of "/*", the slash of "*/") until the groups it lets
// through hold nothing too often, as where a licence has a P on every line or an "and/or"
// every few: from then on it tests the pairs whole, as the close look does (see MarkerTest).
// Line breaks are counted in byte lanes, summed before any lane can wrap.
//
// ALL_BY_TABLE and OTHERS_BY_TABLE: whether the single bytes with the marker's first byte,
// and without it, are tested by a table (see ByteSet).
template <class V, Rules R, bool ALL_BY_TABLE, bool OTHERS_BY_TABLE>
class Scanner {
 public:
  using Block = typename V::Block;
  using Others = decltype(other_stops<R>(0));
  static constexpr size_t OTHERS = std::tuple_size<Others>::value;
  static constexpr bool HAS_MARKER = R != Rules::CommentClose;
  static constexpr bool NEEDS_NEXT =
      R == Rules::Lines || R == Rules::BlockComment || R == Rules::CommentClose;
  static constexpr bool STOPS_AT_LF = R == Rules::RestOfLine || R == Rules::LineComment ||
                                      R == Rules::String || R == Rules::Character;
  static constexpr bool COUNTS_LINES = NEEDS_NEXT || R == Rules::LineComment;
  // Where the quick test lets every line break through, a group it passes holds none.
  static constexpr bool QUICK_COUNTS_LINES = COUNTS_LINES && !STOPS_AT_LF;
  // How the quick test takes the pairs: by one byte each; the marker by its first and last
  // and "/*" or "*/" by one byte; each pair whole.
  static constexpr int BY_ONE_BYTE = 0, MARKER_WHOLE = 1, ALL_WHOLE = 2;
  static constexpr bool HAS_COMMENT_PAIR =
      R == Rules::Lines || R == Rules::BlockComment || R == Rules::CommentClose;
  // Blocks a quick test takes: the more, the fewer instructions a byte the loop's own
  // take; past these (measured), the tests' loads and compares no longer keep pace.
  static constexpr size_t group_size(int level) {
    if (level != BY_ONE_BYTE) return 8;
    return R == Rules::Marker ? 16 : QUICK_COUNTS_LINES ? 6 : 8;
  }
  // The test by one byte gives way to the pairs after this many close looks that found
  // nothing, once they come more often than one in SWITCH_RATE groups.
  static constexpr size_t SWITCH_AFTER = 4;
  static constexpr size_t SWITCH_RATE = 8;

  Scanner(const char* data, size_t limit, size_t size, const char* marker, size_t length, char end,
          const Others& others)
      : data_(data),
        limit_(limit),
        size_(size),
        marker_(marker),
        length_(length),
        end_(end),
        first_(V::splat(HAS_MARKER ? marker[0] : '\0')),
        last_(V::splat(HAS_MARKER ? marker[length - 1] : '\0')),
        all_(with_first(HAS_MARKER ? marker[0] : '\0', others)),
        others_(others) {}

  ScanResult run(MarkerTest test) const {
    // Where the blocks that the tests load end: a byte past a block for a pair such as
    // "/*", the marker's length less one for its last byte.
    const size_t reach = std::max<size_t>(NEEDS_NEXT ? 1 : 0, HAS_MARKER ? length_ - 1 : 0);
    const size_t readable = size_ > reach ? size_ - reach : 0;
    const size_t quick_end = limit_ < readable ? limit_ : readable;
    Progress progress;
    ScanResult found;
    // Each way of the quick test gives way to the next where it lets through too many groups
    // that hold nothing; a way that would test what the one before tests is left out.
    if (test == MarkerTest::Adaptive) {
      if (groups<BY_ONE_BYTE>(quick_end, &progress, &found)) return found;
      if (HAS_MARKER && HAS_COMMENT_PAIR && groups<MARKER_WHOLE>(quick_end, &progress, &found)) {
        return found;
      }
    }
    if (groups<ALL_WHOLE>(quick_end, &progress, &found)) return found;
    // The blocks left, in one close look, then the bytes.
    size_t at = progress.at, lines = progress.lines;
    if (quick_end - at >= V::WIDTH) {
      const size_t blocks = (quick_end - at) / V::WIDTH;
      if (look_closely(at, blocks, &found)) {
        found.lines += lines;
        return found;
      }
      lines += found.lines;
      at += blocks * V::WIDTH;
    }
    for (; at < limit_; ++at) {
      const ScanStop stop = stop_at(at);
      if (stop != ScanStop::Limit) return {at, stop, lines};
      if (COUNTS_LINES && data_[at] == '\n') ++lines;
    }
    return {limit_, ScanStop::Limit, lines};
  }

 private:
  struct Progress {
    size_t at = 0;
    size_t lines = 0;
  };

  static Block newline() { return V::splat('\n'); }

  // The groups before `quick_end`, with the pairs tested as LEVEL says. Returns true with
  // the first stop in `*found`; or false where fewer bytes than a group are left, or where
  // the test lets through too many groups that hold nothing and a closer test is left.
  template <int LEVEL>
  bool groups(size_t quick_end, Progress* progress, ScanResult* found) const {
    constexpr size_t SPAN = group_size(LEVEL) * V::WIDTH;
    constexpr size_t GROUPS_PER_SUM = 255 / group_size(LEVEL);
    size_t at = progress->at, lines = progress->lines, fruitless = 0;
    const size_t start = at;
    bool stopped = false;
    while (quick_end - at >= SPAN) {
      const size_t sum_end =
          quick_end - at > GROUPS_PER_SUM * SPAN ? at + GROUPS_PER_SUM * SPAN : quick_end;
      Block lanes = V::zero();
      const char* group = data_ + at;
      for (const char* last = data_ + sum_end - SPAN; group <= last; group += SPAN) {
        // The group's line breaks count only where it holds no stop: a group that may is
        // counted as it is looked at closely.
        Block breaks = V::zero();
        if (group_may_stop<LEVEL>(group, &breaks)) break;
        if constexpr (QUICK_COUNTS_LINES) lanes = V::minus(lanes, breaks);
      }
      at = static_cast<size_t>(group - data_);
      if constexpr (QUICK_COUNTS_LINES) lines += V::lane_sum(lanes);
      if (sum_end - at < SPAN) continue;
      if (look_closely(at, group_size(LEVEL), found)) {
        found->lines += lines;
        stopped = true;
        break;
      }
      lines += found->lines;
      at += SPAN;
      if (LEVEL != ALL_WHOLE && ++fruitless >= SWITCH_AFTER &&
          fruitless * SWITCH_RATE * SPAN > at - start) {
        break;
      }
    }
    progress->at = at;
    progress->lines = lines;
    return stopped;
  }

  // Where the marker's first and last bytes stand at their distance.
  Block marker_ends(const char* at, Block here) const {
    return V::both(V::eq(here, first_), V::eq(V::load(at + length_ - 1), last_));
  }

  // Every place in the block at `at` that may be a stop, and more, with the pairs tested as
  // LEVEL says: by one byte, the marker's first, the star of "/*", the slash of "*/"; the
  // marker by its first and last; each pair whole, as the close look tests them.
  template <int LEVEL>
  Block maybe(const char* at, Block here) const {
    if constexpr (LEVEL == ALL_WHOLE) {
      return closer(at, here);
    } else if constexpr (R == Rules::CommentClose) {
      return V::eq(V::load(at + 1), V::splat('/'));
    } else {
      const Block singles = LEVEL == MARKER_WHOLE
                                ? V::either(others_.match(here), marker_ends(at, here))
                                : all_.match(here);
      if constexpr (R == Rules::Lines) {
        return V::either(singles, V::eq(V::load(at + 1), V::splat('*')));
      } else if constexpr (R == Rules::BlockComment) {
        // Stars stand on every line of many comments; slashes are rarer.
        return V::either(singles, V::eq(V::load(at + 1), V::splat('/')));
      } else if constexpr (STOPS_AT_LF) {
        return V::either(singles, V::eq(here, newline()));
      } else {
        return singles;
      }
    }
  }

  // The places in the block at `at` that may be a stop, with the pairs tested whole: what
  // is left to look at closely is a marker's first byte where its last stands too, a line
  // break of a line comment, and the single bytes that stop.
  Block closer(const char* at, Block here) const {
    const Block star = V::splat('*'), slash = V::splat('/');
    if constexpr (R == Rules::CommentClose) {
      return V::both(V::eq(here, star), V::eq(V::load(at + 1), slash));
    } else {
      const Block singles = V::either(others_.match(here), marker_ends(at, here));
      if constexpr (R == Rules::Lines) {
        return V::either(singles, V::both(V::eq(here, slash), V::eq(V::load(at + 1), star)));
      } else if constexpr (R == Rules::BlockComment) {
        return V::either(singles, V::both(V::eq(here, star), V::eq(V::load(at + 1), slash)));
      } else if constexpr (STOPS_AT_LF) {
        return V::either(singles, V::eq(here, newline()));
      } else {
        return singles;
      }
    }
  }

  // Whether the group at `at` may hold a stop, with its line breaks in `*breaks`, each lane
  // the negated count of its bytes.
  template <int LEVEL>
  bool group_may_stop(const char* at, Block* breaks) const {
    Block any = V::zero();
    for (size_t g = 0; g < group_size(LEVEL); ++g) {
      const char* block = at + g * V::WIDTH;
      const Block here = V::load(block);
      any = g == 0 ? maybe<LEVEL>(block, here) : V::either(any, maybe<LEVEL>(block, here));
      if constexpr (QUICK_COUNTS_LINES) {
        const Block lf = V::eq(here, newline());
        *breaks = g == 0 ? lf : V::plus(*breaks, lf);
      }
    }
    return V::any(any);
  }

  // Looks at each place of the `blocks` blocks at `at` that may be a stop. Returns true
  // with the first stop in `*found`, its lines counted from `at`; or false with the
  // blocks' line breaks in found->lines.
  __attribute__((noinline)) bool look_closely(size_t at, size_t blocks, ScanResult* found) const {
    size_t lines = 0;
    for (size_t g = 0; g < blocks; ++g) {
      const size_t block = at + g * V::WIDTH;
      const Block here = V::load(data_ + block);
      const uint32_t breaks = COUNTS_LINES ? V::mask(V::eq(here, newline())) : 0;
      for (uint32_t bits = V::mask(closer(data_ + block, here)); bits != 0; bits &= bits - 1) {
        const unsigned place = static_cast<unsigned>(__builtin_ctz(bits));
        const ScanStop stop = stop_at(block + place);
        if (stop != ScanStop::Limit) {
          const uint32_t before = place == 0 ? 0 : breaks & (~0u >> (32 - place));
          *found = {block + place, stop, lines + static_cast<size_t>(__builtin_popcount(before))};
          return true;
        }
      }
      lines += static_cast<size_t>(__builtin_popcount(breaks));
    }
    found->lines = lines;
    return false;
  }

  // Whether a backslash before the LF at `i` joins it to the next line, as far as the bytes
  // from the first on tell.
  bool joined(size_t i) const {
    if (i >= 1 && data_[i - 1] == '\\') return true;
    return i >= 2 && data_[i - 1] == '\r' && data_[i - 2] == '\\';
  }

  // What stands at `i`, looked at closely.
  ScanStop stop_at(size_t i) const {
    const char c = data_[i];
    const bool has_next = i + 1 < size_;
    if constexpr (R == Rules::CommentClose) {
      return c == '*' && has_next && data_[i + 1] == '/' ? ScanStop::CommentClose : ScanStop::Limit;
    }
    if (c == end_) return ScanStop::EndByte;
    if (c == marker_[0] && size_ - i >= length_ &&
        std::memcmp(data_ + i + 1, marker_ + 1, length_ - 1) == 0) {
      return ScanStop::Marker;
    }
    if constexpr (R == Rules::Lines) {
      if (c == '\\') return ScanStop::Backslash;
      if (c == '/' && has_next && data_[i + 1] == '*') return ScanStop::CommentOpen;
    }
    if constexpr (R == Rules::BlockComment) {
      if (c == '*' && has_next && data_[i + 1] == '/') return ScanStop::CommentClose;
    }
    if constexpr (R == Rules::RestOfLine) {
      if (c == '\n') return ScanStop::LineBreak;
      if (c == '\\' || c == '/' || c == '"' || c == '\'' || c == '#') return ScanStop::CodeByte;
    }
    if constexpr (R == Rules::LineComment) {
      if (c == '\n' && !joined(i)) return ScanStop::LineBreak;
    }
    if constexpr (R == Rules::String || R == Rules::Character) {
      if (c == '\n') return ScanStop::LineBreak;
      if (c == '\\' || c == (R == Rules::String ? '"' : '\'')) return ScanStop::CodeByte;
    }
    return ScanStop::Limit;
  }

  const char* data_;
  size_t limit_;
  size_t size_;
  const char* marker_;
  size_t length_;
  char end_;
  Block first_, last_;
  ByteSet<V, OTHERS + 1, ALL_BY_TABLE> all_;
  ByteSet<V, OTHERS, OTHERS_BY_TABLE> others_;
};

template <class V, Rules R>
ScanResult wide_scan(const char* data, size_t limit, size_t size, const char* marker, size_t length,
                     char end, MarkerTest test = MarkerTest::Adaptive) {
  const auto others = other_stops<R>(end);
  constexpr size_t N = std::tuple_size<decltype(others)>::value;
  if constexpr (V::HAS_LOOKUP && R != Rules::CommentClose) {
    if (ByteSet<V, N + 1, true>::fits_table(with_first(marker[0], others))) {
      if constexpr (N >= 2) {
        return Scanner<V, R, true, true>(data, limit, size, marker, length, end, others).run(test);
      } else {
        return Scanner<V, R, true, false>(data, limit, size, marker, length, end, others).run(test);
      }
    }
  }
  return Scanner<V, R, false, false>(data, limit, size, marker, length, end, others).run(test);
}

template <class V>
size_t wide_marker_or_byte(const char* data, size_t size, const char* marker, size_t length,
                           char stop, bool* found_stop, MarkerTest test = MarkerTest::Adaptive) {
  ScanResult found = wide_scan<V, Rules::Marker>(data, size, size, marker, length, stop, test);
  *found_stop = found.stop == ScanStop::EndByte;
  return found.at;
}

template <class V>
const char* wide_comment_close(const char* from, const char* end, size_t* lines) {
  const size_t size = static_cast<size_t>(end - from);
  ScanResult found = wide_scan<V, Rules::CommentClose>(from, size, size, nullptr, 0, '\0');
  *lines = found.lines;
  return from + found.at;
}

template <class V>
ScanResult wide_source_scan(ScanMode mode, const char* data, size_t limit, size_t size,
                            const char* marker, size_t length, char end,
                            MarkerTest test = MarkerTest::Adaptive) {
  switch (mode) {
    case ScanMode::Lines:
      return wide_scan<V, Rules::Lines>(data, limit, size, marker, length, end, test);
    case ScanMode::BlockComment:
      return wide_scan<V, Rules::BlockComment>(data, limit, size, marker, length, end, test);
    case ScanMode::LineComment:
      return wide_scan<V, Rules::LineComment>(data, limit, size, marker, length, end, test);
    case ScanMode::String:
      return wide_scan<V, Rules::String>(data, limit, size, marker, length, end, test);
    case ScanMode::Character:
      return wide_scan<V, Rules::Character>(data, limit, size, marker, length, end, test);
    case ScanMode::RestOfLine:
      break;
  }
  return wide_scan<V, Rules::RestOfLine>(data, limit, size, marker, length, end, test);
}

template <class V>
const char* wide_any_of(const char* from, const char* end, char a, char b, char c, char d) {
  const char* at = from;
  const typename V::Block va = V::splat(a), vb = V::splat(b), vc = V::splat(c), vd = V::splat(d);
  for (; end - at >= static_cast<ptrdiff_t>(V::WIDTH); at += V::WIDTH) {
    typename V::Block block = V::load(at);
    uint32_t bits = V::mask(V::either(V::either(V::eq(block, va), V::eq(block, vb)),
                                      V::either(V::eq(block, vc), V::eq(block, vd))));
    if (bits != 0) return at + __builtin_ctz(bits);
  }
  for (; at < end; ++at) {
    if (*at == a || *at == b || *at == c || *at == d) return at;
  }
  return end;
}

// The first backslash, or CR that no LF follows, in [from, end); a CR at its last byte counts.
template <class V>
const char* wide_splice_point(const char* from, const char* end) {
  using Block = typename V::Block;
  const Block backslash = V::splat('\\'), cr = V::splat('\r'), lf = V::splat('\n');
  // A lane that is set where a block's byte is a backslash or a CR alone: each block is read
  // with the byte after it, which tells a CR LF from a CR alone.
  auto stops = [&](const char* at) {
    const Block block = V::load(at);
    const Block not_lf = V::eq(V::eq(V::load(at + 1), lf), V::zero());
    return V::either(V::eq(block, backslash), V::both(V::eq(block, cr), not_lf));
  };
  const char* at = from;
  // Four blocks a round with one test, the usual case being none.
  for (; end - at > static_cast<ptrdiff_t>(4 * V::WIDTH); at += 4 * V::WIDTH) {
    if (!V::any(V::either(V::either(stops(at), stops(at + V::WIDTH)),
                          V::either(stops(at + 2 * V::WIDTH), stops(at + 3 * V::WIDTH))))) {
      continue;
    }
    for (const char* block = at;; block += V::WIDTH) {
      if (uint32_t bits = V::mask(stops(block))) return block + __builtin_ctz(bits);
    }
  }
  for (; end - at > static_cast<ptrdiff_t>(V::WIDTH); at += V::WIDTH) {
    if (uint32_t bits = V::mask(stops(at))) return at + __builtin_ctz(bits);
  }
  for (; at < end; ++at) {
    if (*at == '\\' || (*at == '\r' && (at + 1 == end || at[1] != '\n'))) return at;
  }
  return end;
}

template <class V>
const char* wide_last(const char* from, const char* end, char byte) {
  const char* at = end;
  const typename V::Block wanted = V::splat(byte);
  while (at - from >= static_cast<ptrdiff_t>(V::WIDTH)) {
    at -= V::WIDTH;
    uint32_t bits = V::mask(V::eq(V::load(at), wanted));
    if (bits != 0) return at + (31 - __builtin_clz(bits));
  }
  while (at > from) {
    if (*--at == byte) return at;
  }
  return nullptr;
}

template <class V>
size_t wide_count(const char* from, const char* end, char byte) {
  size_t count = 0;
  const char* at = from;
  // Each match subtracts -1 from a byte lane; the lanes are summed before any can wrap: each
  // of the two takes two blocks a round, so after at most 127 rounds.
  const typename V::Block wanted = V::splat(byte);
  const size_t round = 4 * V::WIDTH;
  while (static_cast<size_t>(end - at) >= round) {
    size_t rounds = static_cast<size_t>(end - at) / round;
    if (rounds > 127) rounds = 127;
    typename V::Block a = V::zero(), b = V::zero();
    for (const char* stop = at + rounds * round; at < stop; at += round) {
      a = V::minus(a, V::eq(V::load(at), wanted));
      b = V::minus(b, V::eq(V::load(at + V::WIDTH), wanted));
      a = V::minus(a, V::eq(V::load(at + 2 * V::WIDTH), wanted));
      b = V::minus(b, V::eq(V::load(at + 3 * V::WIDTH), wanted));
    }
    count += V::lane_sum(a) + V::lane_sum(b);
  }
  for (; at < end; ++at) count += *at == byte;
  return count;
}

// In a run of "//" comment lines: the first LF after which the comment does not simply go
// on (see find_comment_run_end in byte_search.h), counting the LFs passed over.
template <class V>
const char* wide_comment_run_end(const char* lowest, const char* from, const char* end,
                                 size_t* lines) {
  size_t count = 0;
  const char* at = from;
  auto ends_run = [&](const char* lf) {
    // An LF near the ends of what can be seen is left to the caller.
    if (lf - lowest < 2 || end - lf < 3) return true;
    if (lf[-1] == '\\' || (lf[-1] == '\r' && lf[-2] == '\\')) return true;
    return lf[1] != '/' || lf[2] != '/';
  };
  // The first bytes have too little before them for the wide test.
  for (; at < end && at - lowest < 2; ++at) {
    if (*at != '\n') continue;
    if (ends_run(at)) {
      *lines = count;
      return at;
    }
    ++count;
  }
  const typename V::Block newline = V::splat('\n'), slash = V::splat('/');
  const typename V::Block backslash = V::splat('\\'), cr = V::splat('\r');
  // LFs are counted in byte lanes, summed before any lane can wrap.
  typename V::Block lanes = V::zero();
  int rounds = 0;
  for (; end - at >= static_cast<ptrdiff_t>(V::WIDTH + 2); at += V::WIDTH) {
    typename V::Block lf = V::eq(V::load(at), newline);
    uint32_t lf_bits = V::mask(lf);
    if (lf_bits == 0) continue;
    uint32_t goes_on =
        V::mask(V::both(V::eq(V::load(at + 1), slash), V::eq(V::load(at + 2), slash)));
    typename V::Block before = V::load(at - 1);
    uint32_t joined = V::mask(V::either(
        V::eq(before, backslash), V::both(V::eq(before, cr), V::eq(V::load(at - 2), backslash))));
    uint32_t ends = lf_bits & ~(goes_on & ~joined);
    if (ends != 0) {
      const char* stop = at + __builtin_ctz(ends);
      size_t passed = 0;
      for (const char* c = at; c < stop; ++c) passed += *c == '\n';
      *lines = count + V::lane_sum(lanes) + passed;
      return stop;
    }
    lanes = V::minus(lanes, lf);
    if (++rounds == 255) {
      count += V::lane_sum(lanes);
      lanes = V::zero();
      rounds = 0;
    }
  }
  count += V::lane_sum(lanes);
  for (; at < end; ++at) {
    if (*at != '\n') continue;
    if (ends_run(at)) {
      *lines = count;
      return at;
    }
    ++count;
  }
  *lines = count;
  return end;
}

}  // namespace
}  // namespace songpack
