#include "import/ring_tone_collection.h"

#include <gtest/gtest.h>

namespace songpack {
namespace {

TEST(RingToneCollectionTest, LinesAndTheirFate) {
  struct Case {
    const char* line;
    enum { Song, Refused, Comment, Blank } kind;
    size_t column;  // of the song, or where the parser stops
  } cases[] = {
      {"tune:d=4,o=5,b=100:c,e,g", Case::Song, 1},
      {"   tune:d=4,o=5,b=100:c  ", Case::Song, 4},
      {"\tx::c", Case::Song, 2},
      {"# a comment", Case::Comment, 0},
      {"   ; also one", Case::Comment, 0},
      {"// and this", Case::Comment, 0},
      {"  // indented", Case::Comment, 0},
      {"", Case::Blank, 0},
      {" \t ", Case::Blank, 0},
      {"tune:d=4,o=5,b=100:c,e,64g", Case::Refused, 24},
      {"  x:d=3:c", Case::Refused, 7},
      {"just some words", Case::Refused, 16},
      {"/ not a comment", Case::Refused, 16},
  };
  std::string file;
  for (const Case& c : cases) file += std::string(c.line) + "\n";
  Collection collection = read_collection("tunes.txt", file);
  size_t song = 0;
  size_t message = 0;
  size_t comments = 0;
  size_t blanks = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    if (c.kind == Case::Comment) ++comments;
    if (c.kind == Case::Blank) ++blanks;
    if (c.kind != Case::Song && c.kind != Case::Refused) continue;
    ASSERT_LT(song, collection.songs.size()) << c.line;
    const CollectionLine& line = collection.songs[song++];
    EXPECT_EQ(line.line, i + 1) << c.line;
    EXPECT_EQ(line.parsed, c.kind == Case::Song) << c.line;
    if (c.kind == Case::Song) {
      EXPECT_EQ(line.column, c.column) << c.line;
      EXPECT_EQ(line.text.front(), std::string(c.line).substr(c.column - 1, 1)[0]);
      EXPECT_NE(line.text.back(), ' ');
      continue;
    }
    ASSERT_LT(message, collection.messages.size());
    const Diagnostic& m = collection.messages[message++];
    EXPECT_EQ(m.severity, Severity::Error);
    EXPECT_EQ(m.line, i + 1) << c.line;
    EXPECT_EQ(m.column, c.column) << c.line << ": " << m.text;
    EXPECT_EQ(format_diagnostic(m).substr(0, 10), "tunes.txt:") << format_diagnostic(m);
  }
  EXPECT_EQ(song, collection.songs.size());
  EXPECT_EQ(message, collection.messages.size());
  EXPECT_EQ(collection.comments, comments);
  EXPECT_EQ(collection.blank_lines, blanks);
}

TEST(RingToneCollectionTest, LineEnds) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb\r", {"a\rb"}},  // a CR inside a line stays; one that ends the file goes
      {"a\nb\x1A"
       "c\n",
       {"a", "b"}},  // Ctrl+Z ends the text
      {"\xEF\xBB\xBFx::c\n", {"x::c"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> lines = text_lines(c.bytes);
    std::vector<std::string> got(lines.begin(), lines.end());
    EXPECT_EQ(got, c.lines) << c.bytes;
  }
}

TEST(RingToneCollectionTest, OneSongIsACollectionOfOne) {
  Collection collection = read_collection("one.rtttl", "Haunt House:d=4,o=5,b=108:2a4,2e");
  ASSERT_EQ(collection.songs.size(), 1u);
  EXPECT_TRUE(collection.songs[0].parsed);
  EXPECT_EQ(collection.songs[0].parse.song.name, "Haunt House");
}

}  // namespace
}  // namespace songpack
