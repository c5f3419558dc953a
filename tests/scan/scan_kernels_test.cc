// The byte scans give the same answers at every vector width: one byte at a time (the
// reference), SSE2, and AVX2 where this processor has it.
#include "scan/scan_kernels.h"

#include <gtest/gtest.h>

#include <random>

#include "scan/scan_avx2.h"
#include "scan/scan_vectors.h"
#include "scan/source_scan.h"

namespace songpack {
namespace {

// Buffers of few different bytes, so that markers, stops and matches are frequent, at every
// length and offset around the vector widths.
std::vector<std::string> buffers() {
  std::mt19937 random(7);
  std::vector<std::string> all;
  const char alphabet[] = "PROGMEMx\n\r\x1a\"/*\\'# \x80";
  for (size_t length = 0; length < 200; ++length) {
    for (int copy = 0; copy < 4; ++copy) {
      std::string bytes(length, 'x');
      for (char& c : bytes) c = alphabet[random() % (sizeof alphabet - 1)];
      if (copy == 0 && length >= 7) bytes.replace(random() % (length - 6), 7, "PROGMEM");
      all.push_back(bytes);
    }
  }
  // Longer ones, of mostly plain bytes, where the wide loops take whole groups of blocks.
  for (size_t length = 200; length < 1200; length += 7) {
    std::string bytes(length, 'x');
    for (size_t i = random() % 90; i < length; i += 1 + random() % 90) {
      bytes[i] = alphabet[random() % (sizeof alphabet - 1)];
    }
    if (length % 3 == 0) bytes.replace(random() % (length - 6), 7, "PROGMEM");
    all.push_back(bytes);
  }
  // Long ones where the marker's first byte comes often without its last, as in a licence
  // or in code for pins: the quick test turns to the pair somewhere along them, and the
  // other stops and the marker come before, at or after that place.
  for (size_t length = 1200; length < 9000; length += 331) {
    std::string bytes(length, 'x');
    for (size_t i = random() % 40; i < length; i += 1 + random() % 40) bytes[i] = 'P';
    for (size_t i = length / 2 + random() % 700; i < length; i += 1 + random() % 700) {
      bytes[i] = alphabet[random() % (sizeof alphabet - 1)];
    }
    if (length % 2 == 0) bytes.replace(random() % (length - 6), 7, "PROGMEM");
    all.push_back(bytes);
  }
  return all;
}

const MarkerTest marker_tests[] = {MarkerTest::Adaptive, MarkerTest::Pair};
const ScanMode all_modes[] = {ScanMode::Lines,       ScanMode::BlockComment, ScanMode::RestOfLine,
                              ScanMode::LineComment, ScanMode::String,       ScanMode::Character};

TEST(ScanKernelsTest, EveryWidthAgrees) {
  const std::string marker = "PROGMEM";
  for (const std::string& bytes : buffers()) {
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    bool stop_bytes = false;
    size_t reference = wide_marker_or_byte<Bytes>(begin, bytes.size(), marker.data(), marker.size(),
                                                  '\x1a', &stop_bytes);
    EXPECT_EQ(reference, std::min(bytes.find(marker), bytes.find('\x1a')) == std::string::npos
                             ? bytes.size()
                             : std::min(bytes.find(marker), bytes.find('\x1a')))
        << bytes;
    for (MarkerTest test : marker_tests) {
      bool stop = false;
      EXPECT_EQ(wide_marker_or_byte<Bytes>(begin, bytes.size(), marker.data(), marker.size(),
                                           '\x1a', &stop, test),
                reference);
      EXPECT_EQ(stop, stop_bytes);
#ifdef __SSE2__
      EXPECT_EQ(wide_marker_or_byte<Sse2>(begin, bytes.size(), marker.data(), marker.size(), '\x1a',
                                          &stop, test),
                reference);
      EXPECT_EQ(stop, stop_bytes);
#endif
      if (has_avx2()) {
        EXPECT_EQ(find_marker_or_byte_avx2(begin, bytes.size(), marker.data(), marker.size(),
                                           '\x1a', &stop, test),
                  reference);
        EXPECT_EQ(stop, stop_bytes);
      }
    }
#ifdef __SSE2__
    EXPECT_EQ(wide_any_of<Sse2>(begin, end, '\n', '"', '/', '*'),
              wide_any_of<Bytes>(begin, end, '\n', '"', '/', '*'));
    EXPECT_EQ(wide_count<Sse2>(begin, end, '\n'), wide_count<Bytes>(begin, end, '\n'));
    EXPECT_EQ(wide_last<Sse2>(begin, end, '\n'), wide_last<Bytes>(begin, end, '\n'));
    EXPECT_EQ(wide_splice_point<Sse2>(begin, end), wide_splice_point<Bytes>(begin, end));
#endif
    if (has_avx2()) {
      EXPECT_EQ(find_any_of_avx2(begin, end, '\n', '"', '/', '*'),
                wide_any_of<Bytes>(begin, end, '\n', '"', '/', '*'));
      EXPECT_EQ(count_byte_avx2(begin, end, '\n'), wide_count<Bytes>(begin, end, '\n'));
      EXPECT_EQ(find_last_avx2(begin, end, '\n'), wide_last<Bytes>(begin, end, '\n'));
      EXPECT_EQ(find_splice_point_avx2(begin, end), wide_splice_point<Bytes>(begin, end));
    }
  }
}

// The scans of source_scan.h by their definition, a byte at a time.
ScanResult plain_scan(ScanMode mode, const std::string& data, size_t limit, size_t size,
                      const std::string& marker = "PROGMEM", char end = '\x1a') {
  ScanResult result;
  for (size_t i = 0; i < limit; ++i) {
    const char c = data[i];
    const char next = i + 1 < size ? data[i + 1] : '\0';
    ScanStop stop = ScanStop::Limit;
    if (c == end) {
      stop = ScanStop::EndByte;
    } else if (data.compare(i, marker.size(), marker) == 0 && i + marker.size() <= size) {
      stop = ScanStop::Marker;
    } else if (mode == ScanMode::Lines && c == '\\') {
      stop = ScanStop::Backslash;
    } else if (mode == ScanMode::Lines && c == '/' && next == '*') {
      stop = ScanStop::CommentOpen;
    } else if (mode == ScanMode::BlockComment && c == '*' && next == '/') {
      stop = ScanStop::CommentClose;
    } else if (mode == ScanMode::RestOfLine && c == '\n') {
      stop = ScanStop::LineBreak;
    } else if (mode == ScanMode::RestOfLine &&
               std::string("\\/\"'#").find(c) != std::string::npos) {
      stop = ScanStop::CodeByte;
    } else if (mode == ScanMode::LineComment && c == '\n' && !(i >= 1 && data[i - 1] == '\\') &&
               !(i >= 2 && data[i - 1] == '\r' && data[i - 2] == '\\')) {
      stop = ScanStop::LineBreak;
    } else if ((mode == ScanMode::String || mode == ScanMode::Character) && c == '\n') {
      stop = ScanStop::LineBreak;
    } else if ((mode == ScanMode::String && (c == '"' || c == '\\')) ||
               (mode == ScanMode::Character && (c == '\'' || c == '\\'))) {
      stop = ScanStop::CodeByte;
    }
    if (stop != ScanStop::Limit) {
      result.at = i;
      result.stop = stop;
      return result;
    }
    const bool counts =
        mode == ScanMode::Lines || mode == ScanMode::BlockComment || mode == ScanMode::LineComment;
    if (counts && c == '\n') ++result.lines;
  }
  result.at = limit;
  return result;
}

std::string text_of(const ScanResult& r) {
  return std::to_string(r.at) + " " + std::to_string(static_cast<int>(r.stop)) + " " +
         std::to_string(r.lines);
}

TEST(ScanKernelsTest, SourceScansAgreeWithTheirDefinitionAtEveryWidth) {
  const std::string marker = "PROGMEM";
  std::mt19937 random(3);
  for (const std::string& bytes : buffers()) {
    // The whole buffer, and a limit short of it as when more of the file is to come.
    const size_t size = bytes.size();
    const size_t limits[] = {size, size >= 6 ? size - 6 : 0, random() % (size + 1)};
    for (ScanMode mode : all_modes) {
      for (size_t limit : limits) {
        const std::string expected = text_of(plain_scan(mode, bytes, limit, size));
        const std::string where = bytes + " limit " + std::to_string(limit);
        const char* data = bytes.data();
        for (MarkerTest test : marker_tests) {
          EXPECT_EQ(text_of(wide_source_scan<Bytes>(mode, data, limit, size, marker.data(),
                                                    marker.size(), '\x1a', test)),
                    expected)
              << where;
#ifdef __SSE2__
          EXPECT_EQ(text_of(wide_source_scan<Sse2>(mode, data, limit, size, marker.data(),
                                                   marker.size(), '\x1a', test)),
                    expected)
              << where;
#endif
          if (has_avx2()) {
            EXPECT_EQ(text_of(scan_source_avx2(mode, data, limit, size, marker.data(),
                                               marker.size(), '\x1a', test)),
                      expected)
                << where;
          }
        }
      }
    }
  }
}

TEST(ScanKernelsTest, SourceScansForBytesThatShareATableEntry) {
  // '|' and '\\' have the same low four bits, as have 'O' and '/': the scans then compare
  // byte by byte, and must find the same.
  const std::string marker = "OM";
  std::mt19937 random(5);
  const char alphabet[] = "OM|\\/*\n\r\"'x";
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 150, 'x');
    for (char& c : bytes) c = alphabet[random() % (sizeof alphabet - 1)];
    for (ScanMode mode : all_modes) {
      const std::string expected =
          text_of(plain_scan(mode, bytes, bytes.size(), bytes.size(), marker, '|'));
      EXPECT_EQ(text_of(scan_source(mode, bytes.data(), bytes.size(), bytes.size(), marker, '|')),
                expected)
          << bytes;
    }
  }
}

TEST(ScanKernelsTest, SourceScansCountLinesPastTheLaneLimit) {
  // Line breaks in every lane for more rounds than a lane can count, then the marker.
  const std::string bytes = std::string(300 * 128 + 5, '\n') + "PROGMEM";
  for (ScanMode mode : {ScanMode::Lines, ScanMode::BlockComment}) {
    ScanResult found =
        scan_source(mode, bytes.data(), bytes.size(), bytes.size(), "PROGMEM", '\x1a');
    EXPECT_EQ(found.stop, ScanStop::Marker);
    EXPECT_EQ(found.lines, 300u * 128 + 5);
    EXPECT_EQ(wide_source_scan<Bytes>(mode, bytes.data(), bytes.size(), bytes.size(), "PROGMEM", 7,
                                      '\x1a')
                  .lines,
              300u * 128 + 5);
  }
  // In a line comment, lines that a backslash joins.
  std::string joined;
  for (int i = 0; i < 300 * 64 + 5; ++i) joined += i % 2 ? "\\\n" : "\\\r\n";
  joined += "PROGMEM";
  ScanResult found = scan_source(ScanMode::LineComment, joined.data(), joined.size(), joined.size(),
                                 "PROGMEM", '\x1a');
  EXPECT_EQ(found.stop, ScanStop::Marker);
  EXPECT_EQ(found.lines, 300u * 64 + 5);
}

TEST(ScanKernelsTest, CommentClosesAtTheSamePlaceAtEveryWidth) {
  for (const std::string& bytes : buffers()) {
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    const char* expected = begin;
    size_t expected_lines = 0;
    while (expected < end && !(expected[0] == '*' && expected + 1 < end && expected[1] == '/')) {
      expected_lines += *expected++ == '\n';
    }
    size_t lines = 0;
    EXPECT_EQ(wide_comment_close<Bytes>(begin, end, &lines), expected) << bytes;
    EXPECT_EQ(lines, expected_lines);
#ifdef __SSE2__
    EXPECT_EQ(wide_comment_close<Sse2>(begin, end, &lines), expected) << bytes;
    EXPECT_EQ(lines, expected_lines);
#endif
    if (has_avx2()) {
      EXPECT_EQ(find_comment_close_avx2(begin, end, &lines), expected) << bytes;
      EXPECT_EQ(lines, expected_lines);
    }
  }
}

TEST(ScanKernelsTest, CommentRunsEndAtTheSamePlaceAtEveryWidth) {
  std::mt19937 random(11);
  const char* lines[] = {"// a\n", "//\n", "// b\r\n", "x\n", "// c \\\n", "  // d\n", "/\n"};
  for (int round = 0; round < 2000; ++round) {
    std::string text = "//";
    size_t count = random() % 40;
    for (size_t i = 0; i < count; ++i) text += lines[random() % (sizeof lines / sizeof *lines)];
    const char* begin = text.data() + 2;
    const char* end = text.data() + text.size();
    size_t reference_lines = 0, lines_found = 0;
    const char* reference = wide_comment_run_end<Bytes>(text.data(), begin, end, &reference_lines);
#ifdef __SSE2__
    EXPECT_EQ(wide_comment_run_end<Sse2>(text.data(), begin, end, &lines_found), reference) << text;
    EXPECT_EQ(lines_found, reference_lines) << text;
#endif
    if (has_avx2()) {
      EXPECT_EQ(find_comment_run_end_avx2(text.data(), begin, end, &lines_found), reference)
          << text;
      EXPECT_EQ(lines_found, reference_lines) << text;
    }
  }
}

TEST(ScanKernelsTest, CountsPastTheLaneLimit) {
  // More than 255 rounds of matches in every lane.
  std::string lines(300 * 128 + 5, '\n');
  EXPECT_EQ(wide_count<BaseVectors>(lines.data(), lines.data() + lines.size(), '\n'), lines.size());
  if (has_avx2()) {
    EXPECT_EQ(count_byte_avx2(lines.data(), lines.data() + lines.size(), '\n'), lines.size());
  }
}

}  // namespace
}  // namespace songpack
