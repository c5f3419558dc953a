#include "import/song_header.h"

#include <gtest/gtest.h>

#include "extract/scratch_file.h"
#include "extract/song_extraction.h"
#include "io/line_reader.h"
#include "support/fake_file_system.h"

namespace songpack {
namespace {

class StringSink : public TextSink {
 public:
  void write(const char* data, size_t n) override { text_.append(data, n); }
  std::string text_;
};

// The song text the packer takes from `header`.
std::string packed_text(const std::string& header) {
  FakeFileSystem fs;
  fs.create("song.h", header);
  LineReader reader(fs, "song.h");
  StringSink sink;
  EXPECT_TRUE(copy_song_text(reader, sink));
  return sink.text_;
}

TEST(SongHeaderTest, TheProjectsStyle) {
  std::string header = song_header("minuet:d=4,o=5,b=125:d,8g4,8a4,8b4,8c,d,g4,g4", "minuet",
                                   "minuet.mid, track 2 \"Flute\"");
  EXPECT_EQ(header,
            "// minuet: imported from minuet.mid, track 2 \"Flute\"\n"
            "#include <avr/pgmspace.h>\n"
            "\n"
            "const char minuet[] PROGMEM =\n"
            "\"minuet:d=4,o=5,b=125:\"\n"
            "\"d,8g4,8a4,8b4,8c,d,g4,g4\";\n");
}

TEST(SongHeaderTest, ThePackerReadsTheTextBack) {
  std::string long_song = "a name that is long:d=8,o=5,b=140:";
  for (int i = 0; i < 200; ++i) long_song += i ? ",c#6." : "c#6.";
  const std::string texts[] = {
      "x::c",
      long_song,
      std::string(100, 'n') + ":d=4:c",  // a name longer than a line
      "t\xC3\xA9:d=4,o=5,b=100:c",
  };
  for (const std::string& text : texts) {
    std::string header = song_header(text, "song", "PROGMEM\\ and ?\?/ in a file name");
    EXPECT_EQ(packed_text(header), text);
    size_t start = 0;
    for (size_t end = header.find('\n'); end != std::string::npos; end = header.find('\n', start)) {
      std::string line = header.substr(start, end - start);
      EXPECT_LE(line.size(), HEADER_LINE_SIZE) << line;
      EXPECT_NE(line.back(), '\\') << line;
      EXPECT_EQ(line.find("??"), std::string::npos) << line;
      start = end + 1;
    }
    EXPECT_EQ(header.find("PROGMEM"), header.find("[] PROGMEM") + 3) << header;
  }
}

TEST(SongHeaderTest, BytesAHeaderCannotCarry) {
  EXPECT_FALSE(header_unsafe_byte("x:d=4:c,d").has_value());
  EXPECT_FALSE(header_unsafe_byte("x :\td=4").has_value());
  EXPECT_EQ(header_unsafe_byte("a\"b:c"), 1u);
  EXPECT_EQ(header_unsafe_byte("ab;:c"), 2u);
  EXPECT_EQ(header_unsafe_byte("a\\b:c"), 1u);
  EXPECT_EQ(header_unsafe_byte("ab?\?=:c"), 2u);
  EXPECT_EQ(header_unsafe_byte(std::string("a\nb", 3)), 1u);
}

TEST(SongHeaderTest, NamesWithoutCode) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"PROGMEM:d=4:c", "Progmem:d=4:c"},
      {"/*x:d=4:c", "/x:d=4:c"},
      {"a//b///c:d=4:c", "a/b/c:d=4:c"},
      {"//*:d=4:c", "/:d=4:c"},
      {"{Live}:d=4:c", "(Live):d=4:c"},
      {"#include me:d=4:c", "include me:d=4:c"},
      {"a const tune:d=4:c", "a Const tune:d=4:c"},
      {"Minuet:d=4:c", "Minuet:d=4:c"},
      {"a:d=4:PROGMEM", "a:d=4:PROGMEM"},  // the notes are the parser's, not the name's
      {"PROGMEM", "PROGMEM"},              // no name: kept as written
  };
  for (const Case& c : cases) EXPECT_EQ(name_without_code(c.text), c.written) << c.text;
}

}  // namespace
}  // namespace songpack
