// The AVX2 scans, and whether this processor can run them.
#pragma once

#include <cstddef>

#include "scan/scan_result.h"

namespace songpack {

#ifdef SONGPACK_AVX2_SCANS
inline bool has_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#else
inline bool has_avx2() { return false; }
#endif

size_t find_marker_or_byte_avx2(const char* data, size_t size, const char* marker, size_t length,
                                char stop, bool* found_stop,
                                MarkerTest test = MarkerTest::Adaptive);
const char* find_any_of_avx2(const char* from, const char* end, char a, char b, char c, char d);
const char* find_splice_point_avx2(const char* from, const char* end);
size_t count_byte_avx2(const char* from, const char* end, char byte);
const char* find_last_avx2(const char* from, const char* end, char byte);
ScanResult scan_source_avx2(ScanMode mode, const char* data, size_t limit, size_t size,
                            const char* marker, size_t length, char end,
                            MarkerTest test = MarkerTest::Adaptive);
const char* find_comment_close_avx2(const char* from, const char* end, size_t* lines);
const char* find_comment_run_end_avx2(const char* lowest, const char* from, const char* end,
                                      size_t* lines);

}  // namespace songpack
