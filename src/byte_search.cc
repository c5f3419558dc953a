#include "byte_search.h"

#include <algorithm>

#include "scan_avx2.h"
#include "scan_kernels.h"
#include "scan_vectors.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace songpack {

const char* find_any_of(const char* from, const char* end, char a, char b, char c, char d) {
  if (has_avx2()) return find_any_of_avx2(from, end, a, b, c, d);
  return wide_any_of<BaseVectors>(from, end, a, b, c, d);
}

const char* find_last(const char* from, const char* end, char byte) {
  if (has_avx2()) return find_last_avx2(from, end, byte);
  return wide_last<BaseVectors>(from, end, byte);
}

size_t count_byte(const char* from, const char* end, char byte) {
  if (has_avx2()) return count_byte_avx2(from, end, byte);
  return wide_count<BaseVectors>(from, end, byte);
}

const char* skip_word_bytes(const char* from, const char* end) {
  const char* at = from;
#ifdef __SSE2__
  // Unsigned range tests through signed compares: x - low - 128 < high - low + 1 - 128.
  const __m128i bias = _mm_set1_epi8(static_cast<char>(-128));
  auto in_range = [&](__m128i block, char low, char high) {
    __m128i shifted = _mm_add_epi8(_mm_sub_epi8(block, _mm_set1_epi8(low)), bias);
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(high - low + 1 - 128)));
  };
  const __m128i underscore = _mm_set1_epi8('_');
  const __m128i case_bit = _mm_set1_epi8(0x20);
  for (; end - at >= 16; at += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i word =
        _mm_or_si128(in_range(_mm_or_si128(block, case_bit), 'a', 'z'),
                     _mm_or_si128(in_range(block, '0', '9'), _mm_cmpeq_epi8(block, underscore)));
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(word)) ^ 0xFFFFu;
    if (bits != 0) return at + __builtin_ctz(bits);
  }
#endif
  while (at < end && is_word_byte(static_cast<unsigned char>(*at))) ++at;
  return at;
}

const char* find_comment_run_end(const char* lowest, const char* from, const char* end,
                                 size_t* lines) {
  size_t count = 0;
  const char* at = from;
  auto simple_end = [&](const char* lf) {
    // An LF near the ends of what can be seen is left to the caller.
    if (lf - lowest < 2 || end - lf < 3) return true;
    if (lf[-1] == '\\' || (lf[-1] == '\r' && lf[-2] == '\\')) return true;
    return lf[1] != '/' || lf[2] != '/';
  };
#ifdef __SSE2__
  if (at - lowest < 2) {
    // The first bytes have too little before them for the wide test.
    for (; at < end && at - lowest < 2; ++at) {
      if (*at != '\n') continue;
      if (simple_end(at)) {
        *lines = count;
        return at;
      }
      ++count;
    }
  }
  const __m128i newline = _mm_set1_epi8('\n'), slash = _mm_set1_epi8('/');
  const __m128i backslash = _mm_set1_epi8('\\'), cr = _mm_set1_epi8('\r');
  auto load = [](const char* where) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(where));
  };
  // LFs are counted in byte lanes, summed before any lane can wrap.
  __m128i lanes = _mm_setzero_si128();
  int rounds = 0;
  auto add_lanes = [&] {
    __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    lanes = _mm_setzero_si128();
    rounds = 0;
  };
  for (; end - at >= 16 + 2; at += 16) {
    __m128i lf = _mm_cmpeq_epi8(load(at), newline);
    unsigned lf_bits = static_cast<unsigned>(_mm_movemask_epi8(lf));
    if (lf_bits == 0) continue;
    __m128i goes_on =
        _mm_and_si128(_mm_cmpeq_epi8(load(at + 1), slash), _mm_cmpeq_epi8(load(at + 2), slash));
    __m128i before = load(at - 1);
    __m128i joined = _mm_or_si128(
        _mm_cmpeq_epi8(before, backslash),
        _mm_and_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(load(at - 2), backslash)));
    unsigned ends =
        lf_bits & ~static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(joined, goes_on)));
    if (ends != 0) {
      add_lanes();
      const char* stop = at + __builtin_ctz(ends);
      *lines = count + count_byte(at, stop, '\n');
      return stop;
    }
    lanes = _mm_sub_epi8(lanes, lf);
    if (++rounds == 255) add_lanes();
  }
  add_lanes();
#endif
  for (; at < end; ++at) {
    if (*at != '\n') continue;
    if (simple_end(at)) {
      *lines = count;
      return at;
    }
    ++count;
  }
  *lines = count;
  return end;
}

}  // namespace songpack
