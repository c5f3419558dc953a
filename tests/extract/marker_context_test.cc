#include "extract/marker_context.h"

#include <gtest/gtest.h>

#include <random>

#include "support/fake_file_system.h"

namespace songpack {
namespace {

// Where the marker stands, as "LINE CONTEXT DIRECTIVE", or "none".
using Place = std::string;

Place place_text(uint64_t line, CLexer::Context context, bool directive) {
  return std::to_string(line) + " " + std::to_string(static_cast<int>(context)) +
         (directive ? " directive" : "");
}

// What lexing every byte before the marker tells.
Place lexed_place(const std::string& source) {
  size_t marker = source.find("PROGMEM");
  size_t end_byte = source.find('\x1a');
  if (marker == std::string::npos || end_byte < marker) return "none";
  CLexer lexer;
  lexer.feed(std::string_view(source).substr(0, marker));
  return place_text(lexer.line(), lexer.context(), lexer.in_directive());
}

class ContextSearch : public MarkerSearch {
 public:
  size_t search(const char* data, size_t limit, size_t size, std::string_view marker, char end,
                Found* found) override {
    return context_.search(data, limit, size, marker, end, found);
  }
  void marker_line(std::string_view) override {}
  MarkerContext context_;
};

// The place MarkerContext finds, reading `source` through a reader of `buffer` bytes whose
// reads return at most `max_read` bytes (0: no limit).
Place found_place(const std::string& source, size_t buffer, size_t max_read) {
  FakeFileSystem fs;
  fs.create("song.h", source);
  fs.max_read_size_ = max_read;
  LineReader reader(fs, "song.h", buffer);
  ContextSearch search;
  if (!reader.skip_past_line_containing("PROGMEM", &search)) return "none";
  const MarkerContext& c = search.context_;
  return place_text(c.line(), c.context(), c.in_directive());
}

TEST(MarkerContextTest, Cases) {
  struct Case {
    std::string source;
    Place place;
  } cases[] = {
      {"PROGMEM", "1 0"},
      {"a\nb\nc PROGMEM", "3 0"},
      {"// PROGMEM", "1 1"},
      {"/* a\n b\n * c PROGMEM */", "3 2"},
      {"/* a */ b\n\"x PROGMEM", "2 3"},
      {"#define A \\\n  PROGMEM", "2 0 directive"},
      {"// a \\\n b PROGMEM", "2 1"},
      {"\"a\\\nb PROGMEM", "2 3"},
      {"x */ PROGMEM", "1 0"},
      {"/*/ PROGMEM */", "1 2"},
      {"'/*' PROGMEM", "1 0"},
      {std::string(500, 'x') + "# PROGMEM", "1 0"},
      {std::string(500, 'x') + "\n# PROGMEM", "2 0 directive"},
      {std::string(500, 'x') + "// PROGMEM", "1 1"},
      {"#endif // a\n// b PROGMEM", "2 1"},
      {"a\x1a PROGMEM", "none"},
      // Line comments and literals longer than a buffer, which are scanned, not lexed.
      {"//" + std::string(500, 'x') + "\nPROGMEM", "2 0"},
      {"//" + std::string(500, 'x') + "\\\n" + std::string(300, 'y') + " PROGMEM", "2 1"},
      {"//" + std::string(500, 'x') + "\\\r\n" + std::string(300, 'y') + "\n/* PROGMEM", "3 2"},
      {"#define A 1 // " + std::string(500, 'x') + "\\\nPROGMEM", "2 1 directive"},
      {"#define A // " + std::string(500, 'x') + "\nPROGMEM", "2 0"},
      {"\"" + std::string(500, 'x') + " PROGMEM", "1 3"},
      {"\"" + std::string(500, 'x') + "\n PROGMEM", "2 0"},
      {"\"" + std::string(500, 'x') + "\\\\\n PROGMEM", "2 0"},
      {"\"" + std::string(500, 'x') + "\\\"" + std::string(300, 'y') + "\" PROGMEM", "1 0"},
      {"\"" + std::string(500, 'x') + "\\\n" + std::string(300, 'y') + " PROGMEM", "2 3"},
      {"'" + std::string(500, 'x') + "\n'PROGMEM", "2 4"},
      // The marker's first byte on every line, without its last.
      {"/*" +
           [] {
             std::string lines;
             for (int i = 0; i < 40; ++i) lines += " * PORTB PIN PWM Permission PROVIDED\n";
             return lines;
           }() +
           " PROGMEM */",
       "41 2"},

      {std::string(400, 'P') + "PROGMEM", "1 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lexed_place(c.source), c.place) << c.source;  // the cases themselves
    for (size_t buffer : {size_t{16}, size_t{37}, LineReader::DEFAULT_BUFFER_SIZE}) {
      EXPECT_EQ(found_place(c.source, buffer, 0), c.place) << c.source << ", buffer " << buffer;
    }
  }
}

TEST(MarkerContextTest, AgreesWithLexingEveryByte) {
  // Pieces of C whose every mix is read: what joins lines, opens and closes comments and
  // literals, starts directives, and long runs that cross the reader's buffers.
  const std::string pieces[] = {"\\",
                                "/*",
                                "*/",
                                "//",
                                "/",
                                "*",
                                "\"",
                                "'",
                                "#",
                                "\n",
                                "\r\n",
                                "\r",
                                " ",
                                "\t",
                                "x",
                                "PROGMEM",
                                "PROG",
                                "MEM",
                                "P",
                                "PORTB PIN PWM PORTB PIN PWM PORTB PIN PWM PORTB PIN PWM ",
                                "\\\\",
                                std::string(40, 'x'),
                                std::string(300, 'y'),
                                "\x1a"};
  std::mt19937 random(20261223);
  for (int round = 0; round < 6000; ++round) {
    std::string source;
    const size_t count = random() % 40;
    for (size_t i = 0; i < count; ++i) {
      // The end byte is rare, so that most sources reach their marker.
      size_t piece = random() % (sizeof pieces / sizeof *pieces);
      if (pieces[piece] == "\x1a" && random() % 4 != 0) continue;
      source += pieces[piece];
    }
    if (random() % 2) source += "PROGMEM";
    const Place expected = lexed_place(source);
    const size_t buffer = LineReader::MIN_BUFFER_SIZE + random() % 64;
    EXPECT_EQ(found_place(source, buffer, random() % 8), expected) << source;
    EXPECT_EQ(found_place(source, LineReader::DEFAULT_BUFFER_SIZE, 0), expected) << source;
  }
}

}  // namespace
}  // namespace songpack
