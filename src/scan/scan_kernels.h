// The byte scans that run over every byte of a song source, written once for any vector
// width: instantiated with SSE2 vectors in the usual build and with AVX2 vectors in a file
// of their own compiled for AVX2, and chosen when the program runs. Everything here has
// internal linkage, so that code built for AVX2 never stands in for the rest.
#pragma once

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
  CommentClose,  // "*/" only
};

// The single bytes that may stop a scan of rules R; the marker by its first byte.
template <Rules R>
auto single_stops(char marker_start, char end) {
  if constexpr (R == Rules::Lines) {
    return std::array<char, 3>{marker_start, end, '\\'};
  } else if constexpr (R == Rules::RestOfLine) {
    return std::array<char, 7>{marker_start, end, '\\', '/', '"', '\'', '#'};
  } else if constexpr (R == Rules::CommentClose) {
    return std::array<char, 0>{};  // the closer is a pair
  } else {
    return std::array<char, 2>{marker_start, end};
  }
}

// The one loop behind the scans of source_scan.h, marker_scan.h and find_comment_close. It
// takes the blocks a group at a time: a quick test shows whether anything in the group may
// be a stop (for the marker, only its first byte is tested; for "/*", only the star; for
// "*/", only the slash), and only then is each such place looked at closely. Line breaks are
// counted in byte lanes, summed before any lane can wrap.
template <class V, Rules R, bool BY_TABLE>
class Scanner {
 public:
  using Block = typename V::Block;
  static constexpr bool NEEDS_NEXT =
      R == Rules::Lines || R == Rules::BlockComment || R == Rules::CommentClose;
  static constexpr bool COUNTS_LINES = NEEDS_NEXT;
  static constexpr size_t GROUP = R == Rules::Marker ? 8 : 4;
  static constexpr size_t SPAN = GROUP * V::WIDTH;
  static constexpr size_t GROUPS_PER_SUM = 255 / GROUP;

  Scanner(const char* data, size_t limit, size_t size, const char* marker, size_t length, char end,
          const decltype(single_stops<R>(0, 0))& singles)
      : data_(data),
        limit_(limit),
        size_(size),
        marker_(marker),
        length_(length),
        end_(end),
        singles_(singles) {}

  ScanResult run() const {
    size_t lines = 0;
    size_t at = 0;
    // Where groups end that the quick test can take: it may read a byte past a group.
    const size_t readable = size_ - (NEEDS_NEXT && size_ > 0 ? 1 : 0);
    const size_t quick_end = limit_ < readable ? limit_ : readable;
    const Block newline = V::splat('\n');
    while (quick_end - at >= SPAN) {
      const size_t sum_end =
          quick_end - at > GROUPS_PER_SUM * SPAN ? at + GROUPS_PER_SUM * SPAN : quick_end;
      Block lanes = V::zero();
      const char* group = data_ + at;
      for (const char* last = data_ + sum_end - SPAN; group <= last; group += SPAN) {
        if (group_may_stop(group)) break;
        if constexpr (COUNTS_LINES) {
          for (size_t g = 0; g < GROUP; ++g) {
            lanes = V::minus(lanes, V::eq(V::load(group + g * V::WIDTH), newline));
          }
        }
      }
      at = static_cast<size_t>(group - data_);
      if constexpr (COUNTS_LINES) lines += V::lane_sum(lanes);
      if (sum_end - at < SPAN) continue;
      ScanResult found;
      if (look_closely(at, GROUP, &found)) {
        found.lines += lines;
        return found;
      }
      lines += found.lines;
      at += SPAN;
    }
    // The blocks left, one at a time, then the bytes.
    for (; quick_end - at >= V::WIDTH; at += V::WIDTH) {
      ScanResult found;
      if (look_closely(at, 1, &found)) {
        found.lines += lines;
        return found;
      }
      lines += found.lines;
    }
    for (; at < limit_; ++at) {
      const ScanStop stop = stop_at(at);
      if (stop != ScanStop::Limit) return {at, stop, lines};
      if (COUNTS_LINES && data_[at] == '\n') ++lines;
    }
    return {limit_, ScanStop::Limit, lines};
  }

 private:
  static Block newline() { return V::splat('\n'); }

  // Every place in the block at `at` that may be a stop, and more.
  Block maybe(const char* at) const {
    const Block here = V::load(at);
    if constexpr (R == Rules::Marker) {
      return singles_.match(here);
    } else if constexpr (R == Rules::Lines) {
      return V::either(singles_.match(here), V::eq(V::load(at + 1), V::splat('*')));
    } else if constexpr (R == Rules::BlockComment) {
      // Stars stand on every line of many comments; slashes are rarer.
      return V::either(singles_.match(here), V::eq(V::load(at + 1), V::splat('/')));
    } else if constexpr (R == Rules::RestOfLine) {
      return V::either(singles_.match(here), V::eq(here, newline()));
    } else {
      (void)singles_;
      return V::eq(V::load(at + 1), V::splat('/'));
    }
  }

  // The places in the block at `at` that may be a stop, with the pairs tested whole: only a
  // marker's first byte is left to be looked at closely.
  Block closer(const char* at) const {
    const Block here = V::load(at);
    const Block star = V::splat('*'), slash = V::splat('/');
    if constexpr (R == Rules::Lines) {
      return V::either(singles_.match(here),
                       V::both(V::eq(here, slash), V::eq(V::load(at + 1), star)));
    } else if constexpr (R == Rules::BlockComment) {
      return V::either(singles_.match(here),
                       V::both(V::eq(here, star), V::eq(V::load(at + 1), slash)));
    } else if constexpr (R == Rules::CommentClose) {
      return V::both(V::eq(here, star), V::eq(V::load(at + 1), slash));
    } else {
      (void)star;
      (void)slash;
      return maybe(at);
    }
  }

  bool group_may_stop(const char* at) const {
    Block any = maybe(at);
    for (size_t g = 1; g < GROUP; ++g) any = V::either(any, maybe(at + g * V::WIDTH));
    return V::any(any);
  }

  // Looks at each place of the `blocks` blocks at `at` that may be a stop. Returns true
  // with the first stop in `*found`, its lines counted from `at`; or false with the
  // blocks' line breaks in found->lines.
  __attribute__((noinline)) bool look_closely(size_t at, size_t blocks, ScanResult* found) const {
    size_t lines = 0;
    for (size_t g = 0; g < blocks; ++g) {
      const size_t block = at + g * V::WIDTH;
      const uint32_t breaks = COUNTS_LINES ? V::mask(V::eq(V::load(data_ + block), newline())) : 0;
      for (uint32_t bits = V::mask(closer(data_ + block)); bits != 0; bits &= bits - 1) {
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
    return ScanStop::Limit;
  }

  const char* data_;
  size_t limit_;
  size_t size_;
  const char* marker_;
  size_t length_;
  char end_;
  ByteSet<V, std::tuple_size<decltype(single_stops<R>(0, 0))>::value, BY_TABLE> singles_;
};

template <class V, Rules R>
ScanResult wide_scan(const char* data, size_t limit, size_t size, const char* marker, size_t length,
                     char end) {
  const auto singles = single_stops<R>(marker != nullptr ? marker[0] : '\0', end);
  constexpr size_t N = std::tuple_size<decltype(singles)>::value;
  if constexpr (R == Rules::CommentClose) {
    // It tests no single byte: nothing to choose between.
    return Scanner<V, R, false>(data, limit, size, marker, length, end, singles).run();
  } else if constexpr (V::HAS_LOOKUP) {
    if (ByteSet<V, N, true>::fits_table(singles)) {
      return Scanner<V, R, true>(data, limit, size, marker, length, end, singles).run();
    }
  }
  return Scanner<V, R, false>(data, limit, size, marker, length, end, singles).run();
}

template <class V>
size_t wide_marker_or_byte(const char* data, size_t size, const char* marker, size_t length,
                           char stop, bool* found_stop) {
  ScanResult found = wide_scan<V, Rules::Marker>(data, size, size, marker, length, stop);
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
                            const char* marker, size_t length, char end) {
  switch (mode) {
    case ScanMode::Lines:
      return wide_scan<V, Rules::Lines>(data, limit, size, marker, length, end);
    case ScanMode::BlockComment:
      return wide_scan<V, Rules::BlockComment>(data, limit, size, marker, length, end);
    case ScanMode::RestOfLine:
      break;
  }
  return wide_scan<V, Rules::RestOfLine>(data, limit, size, marker, length, end);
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
