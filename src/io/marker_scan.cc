#include "io/marker_scan.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace songpack {

size_t find_marker_or_byte(const char* data, size_t size, std::string_view marker, char stop,
                           bool* found_stop) {
  const size_t length = marker.size();
  size_t at = 0;
#ifdef __SSE2__
  // Sixteen places at a time: a place is a candidate when the marker's first and last bytes
  // stand where they belong (only the middle is then compared), or when it holds `stop`.
  const __m128i first = _mm_set1_epi8(marker[0]);
  const __m128i last = _mm_set1_epi8(marker[length - 1]);
  const __m128i stops = _mm_set1_epi8(stop);
  for (; at + (length - 1) + 16 <= size; at += 16) {
    __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + length - 1));
    unsigned marker_bits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
    unsigned stop_bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(heads, stops)));
    for (unsigned bits = marker_bits | stop_bits; bits != 0; bits &= bits - 1) {
      unsigned place = static_cast<unsigned>(__builtin_ctz(bits));
      if (stop_bits & (1u << place)) {
        *found_stop = true;
        return at + place;
      }
      if (std::memcmp(data + at + place + 1, marker.data() + 1, length - 2) == 0) {
        *found_stop = false;
        return at + place;
      }
    }
  }
#endif
  for (; at < size; ++at) {
    if (data[at] == stop) {
      *found_stop = true;
      return at;
    }
    if (at + length <= size && std::memcmp(data + at, marker.data(), length) == 0) {
      *found_stop = false;
      return at;
    }
  }
  *found_stop = false;
  return size;
}

}  // namespace songpack
