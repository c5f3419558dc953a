// The scans of the text before a song's marker give the same answers at every vector width
// as one byte at a time, with the marker tested by its first byte (and then, where that byte
// is common, by its first and last) or by both from the start, for any bytes and any limit:
// the first byte of the input picks the limit's distance from the end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scan/byte_search.h"
#include "scan/marker_scan.h"
#include "scan/scan_avx2.h"
#include "scan/scan_kernels.h"
#include "scan/scan_vectors.h"
#include "scan/source_scan.h"

namespace {

bool same(const songpack::ScanResult& a, const songpack::ScanResult& b) {
  return a.at == b.at && a.stop == b.stop && a.lines == b.lines;
}

// What a scan stops at by the modes' definitions, a byte at a time and without the kernels.
songpack::ScanResult defined(songpack::ScanMode mode, const std::string& data, size_t limit) {
  using songpack::ScanMode;
  using songpack::ScanStop;
  const std::string marker = "PROGMEM";
  size_t lines = 0;
  for (size_t i = 0; i < limit; ++i) {
    const char c = data[i];
    const char next = i + 1 < data.size() ? data[i + 1] : '\0';
    const bool joined =
        (i >= 1 && data[i - 1] == '\\') || (i >= 2 && data[i - 1] == '\r' && data[i - 2] == '\\');
    const char quote = mode == ScanMode::String ? '"' : '\'';
    ScanStop stop = ScanStop::Limit;
    if (c == '\x1a') {
      stop = ScanStop::EndByte;
    } else if (data.compare(i, marker.size(), marker) == 0) {
      stop = ScanStop::Marker;
    } else if (mode == ScanMode::Lines) {
      if (c == '\\') stop = ScanStop::Backslash;
      if (c == '/' && next == '*') stop = ScanStop::CommentOpen;
    } else if (mode == ScanMode::BlockComment) {
      if (c == '*' && next == '/') stop = ScanStop::CommentClose;
    } else if (mode == ScanMode::RestOfLine) {
      if (c == '\n') stop = ScanStop::LineBreak;
      if (std::string("\\/\"'#").find(c) != std::string::npos) stop = ScanStop::CodeByte;
    } else if (mode == ScanMode::LineComment) {
      if (c == '\n' && !joined) stop = ScanStop::LineBreak;
    } else {
      if (c == '\n') stop = ScanStop::LineBreak;
      if (c == quote || c == '\\') stop = ScanStop::CodeByte;
    }
    if (stop != ScanStop::Limit) return {i, stop, lines};
    lines += c == '\n';
  }
  return {limit, ScanStop::Limit, lines};
}

bool counts_lines(songpack::ScanMode mode) {
  return mode == songpack::ScanMode::Lines || mode == songpack::ScanMode::BlockComment ||
         mode == songpack::ScanMode::LineComment;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using songpack::MarkerTest;
  using songpack::ScanMode;
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t short_by = data[0] % 8;
  const size_t limit = bytes.size() > short_by ? bytes.size() - short_by : 0;
  const std::string marker = "PROGMEM";
  for (ScanMode mode : {ScanMode::Lines, ScanMode::BlockComment, ScanMode::RestOfLine,
                        ScanMode::LineComment, ScanMode::String, ScanMode::Character}) {
    songpack::ScanResult reference = defined(mode, bytes, limit);
    if (!counts_lines(mode)) reference.lines = 0;
    for (MarkerTest test : {MarkerTest::Adaptive, MarkerTest::Pair}) {
      if (!same(songpack::wide_source_scan<songpack::Bytes>(mode, bytes.data(), limit, bytes.size(),
                                                            marker.data(), marker.size(), '\x1a',
                                                            test),
                reference) ||
          !same(songpack::wide_source_scan<songpack::BaseVectors>(mode, bytes.data(), limit,
                                                                  bytes.size(), marker.data(),
                                                                  marker.size(), '\x1a', test),
                reference)) {
        abort();
      }
      if (songpack::has_avx2() &&
          !same(songpack::scan_source_avx2(mode, bytes.data(), limit, bytes.size(), marker.data(),
                                           marker.size(), '\x1a', test),
                reference)) {
        abort();
      }
    }
  }
  size_t lines = 0, reference_lines = 0;
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  const char* reference =
      songpack::wide_comment_close<songpack::Bytes>(begin, end, &reference_lines);
  if (songpack::find_comment_close(begin, end, &lines) != reference || lines != reference_lines) {
    abort();
  }
  bool reference_stop = false;
  size_t at = songpack::wide_marker_or_byte<songpack::Bytes>(
      begin, bytes.size(), marker.data(), marker.size(), '\x1a', &reference_stop);
  for (MarkerTest test : {MarkerTest::Adaptive, MarkerTest::Pair}) {
    bool stop = false;
    if (songpack::wide_marker_or_byte<songpack::BaseVectors>(
            begin, bytes.size(), marker.data(), marker.size(), '\x1a', &stop, test) != at ||
        stop != reference_stop) {
      abort();
    }
    if (songpack::has_avx2() &&
        (songpack::find_marker_or_byte_avx2(begin, bytes.size(), marker.data(), marker.size(),
                                            '\x1a', &stop, test) != at ||
         stop != reference_stop)) {
      abort();
    }
  }
  if (songpack::find_marker_or_byte(begin, bytes.size(), marker, '\x1a', &reference_stop) != at) {
    abort();
  }
  return 0;
}
