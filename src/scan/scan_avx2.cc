// The scans of scan_kernels.h for processors with AVX2; this file alone is compiled for AVX2,
// and its functions are called only where the processor has it.
#include "scan/scan_avx2.h"

#include "scan/scan_kernels.h"
#include "scan/scan_vectors.h"

namespace songpack {

size_t find_marker_or_byte_avx2(const char* data, size_t size, const char* marker, size_t length,
                                char stop, bool* found_stop, MarkerTest test) {
  return wide_marker_or_byte<Avx2>(data, size, marker, length, stop, found_stop, test);
}

const char* find_any_of_avx2(const char* from, const char* end, char a, char b, char c, char d) {
  return wide_any_of<Avx2>(from, end, a, b, c, d);
}

const char* find_splice_point_avx2(const char* from, const char* end) {
  return wide_splice_point<Avx2>(from, end);
}

size_t count_byte_avx2(const char* from, const char* end, char byte) {
  return wide_count<Avx2>(from, end, byte);
}

const char* find_last_avx2(const char* from, const char* end, char byte) {
  return wide_last<Avx2>(from, end, byte);
}

ScanResult scan_source_avx2(ScanMode mode, const char* data, size_t limit, size_t size,
                            const char* marker, size_t length, char end, MarkerTest test) {
  return wide_source_scan<Avx2>(mode, data, limit, size, marker, length, end, test);
}

const char* find_comment_close_avx2(const char* from, const char* end, size_t* lines) {
  return wide_comment_close<Avx2>(from, end, lines);
}

const char* find_comment_run_end_avx2(const char* lowest, const char* from, const char* end,
                                      size_t* lines) {
  return wide_comment_run_end<Avx2>(lowest, from, end, lines);
}

}  // namespace songpack
