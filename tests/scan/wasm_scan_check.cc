// The scans built for the page, with WebAssembly's 128-bit SIMD, give the answers of one
// byte at a time, at every length and offset around the vector width, with the marker tested
// by its first byte and by its first and last. Built by the page's emscripten build and run
// in Node.js (ctest scan_wasm); prints each disagreement and ends with 1 when there is one.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "scan/scan_kernels.h"
#include "scan/scan_vectors.h"

namespace songpack {
namespace {

int faults = 0;

void expect(bool same, const char* what, const std::string& bytes) {
  if (same) return;
  if (++faults <= 20) std::printf("%s differs for %zu bytes\n", what, bytes.size());
}

bool same(const ScanResult& a, const ScanResult& b) {
  return a.at == b.at && a.stop == b.stop && a.lines == b.lines;
}

std::vector<std::string> buffers() {
  std::mt19937 random(31);
  const char alphabet[] = "PROGMEMx\n\r\x1a\"/*\\'# \x80";
  std::vector<std::string> all;
  for (size_t length = 0; length < 300; ++length) {
    for (int copy = 0; copy < 4; ++copy) {
      std::string bytes(length, 'x');
      for (char& c : bytes) c = alphabet[random() % (sizeof alphabet - 1)];
      if (copy == 0 && length >= 7) bytes.replace(random() % (length - 6), 7, "PROGMEM");
      all.push_back(bytes);
    }
  }
  for (size_t length = 300; length < 9000; length += 97) {
    std::string bytes(length, 'x');
    for (size_t i = random() % 40; i < length; i += 1 + random() % 40) bytes[i] = 'P';
    for (size_t i = length / 3 + random() % 900; i < length; i += 1 + random() % 900) {
      bytes[i] = alphabet[random() % (sizeof alphabet - 1)];
    }
    if (length % 2 == 0) bytes.replace(random() % (length - 6), 7, "PROGMEM");
    all.push_back(bytes);
  }
  return all;
}

int check() {
#ifndef __wasm_simd128__
  std::printf("built without WebAssembly SIMD: nothing to check\n");
  return 1;
#else
  const std::string marker = "PROGMEM";
  std::mt19937 random(5);
  for (const std::string& bytes : buffers()) {
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    const size_t size = bytes.size();
    for (size_t limit : {size, size >= 6 ? size - 6 : 0, random() % (size + 1)}) {
      for (ScanMode mode : {ScanMode::Lines, ScanMode::BlockComment, ScanMode::RestOfLine,
                            ScanMode::LineComment, ScanMode::String, ScanMode::Character}) {
        for (MarkerTest test : {MarkerTest::Adaptive, MarkerTest::Pair}) {
          expect(same(wide_source_scan<Wasm128>(mode, begin, limit, size, marker.data(), 7, '\x1a',
                                                test),
                      wide_source_scan<Bytes>(mode, begin, limit, size, marker.data(), 7, '\x1a',
                                              test)),
                 "scan_source", bytes);
        }
      }
    }
    for (MarkerTest test : {MarkerTest::Adaptive, MarkerTest::Pair}) {
      bool stop = false, reference_stop = false;
      expect(wide_marker_or_byte<Wasm128>(begin, size, marker.data(), 7, '\x1a', &stop, test) ==
                     wide_marker_or_byte<Bytes>(begin, size, marker.data(), 7, '\x1a',
                                                &reference_stop, test) &&
                 stop == reference_stop,
             "find_marker_or_byte", bytes);
    }
    size_t lines = 0, reference_lines = 0;
    expect(wide_comment_close<Wasm128>(begin, end, &lines) ==
                   wide_comment_close<Bytes>(begin, end, &reference_lines) &&
               lines == reference_lines,
           "find_comment_close", bytes);
    expect(wide_comment_run_end<Wasm128>(begin, begin + size / 3, end, &lines) ==
                   wide_comment_run_end<Bytes>(begin, begin + size / 3, end, &reference_lines) &&
               lines == reference_lines,
           "find_comment_run_end", bytes);
    expect(wide_any_of<Wasm128>(begin, end, '\n', '"', '/', '*') ==
               wide_any_of<Bytes>(begin, end, '\n', '"', '/', '*'),
           "find_any_of", bytes);
    expect(wide_count<Wasm128>(begin, end, '\n') == wide_count<Bytes>(begin, end, '\n'),
           "count_byte", bytes);
    expect(wide_last<Wasm128>(begin, end, '\n') == wide_last<Bytes>(begin, end, '\n'), "find_last",
           bytes);
    expect(wide_splice_point<Wasm128>(begin, end) == wide_splice_point<Bytes>(begin, end),
           "find_splice_point", bytes);
  }
  // Line breaks in every lane for more rounds than a lane counts.
  const std::string breaks = std::string(300 * 64 + 5, '\n') + marker;
  expect(wide_source_scan<Wasm128>(ScanMode::Lines, breaks.data(), breaks.size(), breaks.size(),
                                   marker.data(), 7, '\x1a')
                 .lines == 300u * 64 + 5,
         "line count", breaks);
  std::printf("%d disagreements\n", faults);
  return faults == 0 ? 0 : 1;
#endif
}

}  // namespace
}  // namespace songpack

int main() { return songpack::check(); }
