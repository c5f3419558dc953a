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
      {"tune:d=4,o=5,b=100:c,e,64g", Case::Song, 1},  // repaired: a 32nd
      {"  x:d=3:c", Case::Song, 3},
      {"tune:d=4,o=5,b=100:c,e,x", Case::Refused, 24},
      {"  y:d=4,d=8:c", Case::Refused, 9},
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
  EXPECT_EQ(collection.songs[0].repair.text, "Haunt House:d=4,o=5,b=108:2a4,2e");
}

TEST(RingToneCollectionTest, ASongBrokenOverLinesIsOne) {
  Collection collection = read_collection("tunes.txt",
                                          "First:d=4,o=5,b=100:c,e,\n"
                                          "  g,a\n"
                                          "b,2c6\n"
                                          "Second:d=8,o=6,b=125\n"
                                          "c,d\n"
                                          "just words\n");
  ASSERT_EQ(collection.songs.size(), 3u);
  const CollectionLine& first = collection.songs[0];
  EXPECT_EQ(first.text, "First:d=4,o=5,b=100:c,e,g,a,b,2c6");
  ASSERT_EQ(first.joins.size(), 2u);
  EXPECT_EQ(format_diagnostic(first.joins[0]),
            "tunes.txt:2:3: note: the song of line 1 goes on here: its lines joined [song-joined]");
  EXPECT_EQ(format_diagnostic(first.joins[1]),
            "tunes.txt:3:1: note: the song of line 1 goes on here: its lines joined with a ',' "
            "[song-joined]");
  // A byte of a joined line is placed on its own line.
  EXPECT_EQ(first.place(first.text.find("2c6")), std::make_pair(size_t{3}, size_t{3}));
  EXPECT_EQ(first.place(first.text.find("a,")), std::make_pair(size_t{2}, size_t{5}));
  EXPECT_EQ(collection.songs[1].text, "Second:d=8,o=6,b=125:c,d");
  EXPECT_TRUE(collection.songs[1].parsed);
  EXPECT_FALSE(collection.songs[2].parsed);
}

}  // namespace
}  // namespace songpack
