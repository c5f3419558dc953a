#include "songlist/song_list_file.h"

#include <gtest/gtest.h>

#include "support/fake_file_system.h"

namespace songpack {
namespace {

TEST(SongListFileTest, NewLinesGoWhereThePackerReadsThemInTheListsLineEnds) {
  struct Case {
    std::string list;
    std::string after;
  } cases[] = {
      {"", "x.h\ny.h\n"},
      {"a.h\n", "a.h\nx.h\ny.h\n"},
      {"a.h", "a.h\nx.h\ny.h\n"},
      {"a.h\r\nb.h", "a.h\r\nb.h\r\nx.h\r\ny.h\r\n"},
      {"a.h\r\n", "a.h\r\nx.h\r\ny.h\r\n"},
      // A CR at the very end ends the last line for the packer; its LF makes a CR LF of it.
      {"a.h\r", "a.h\r\nx.h\ny.h\n"},
      // An empty last line is a song of its own, and stays one.
      {"a.h\n\n", "a.h\n\nx.h\ny.h\n"},
      // The packer reads nothing after a Ctrl+Z: the lines go before it.
      {"a.h\n\x1A"
       "old.h\n",
       "a.h\nx.h\ny.h\n\x1A"
       "old.h\n"},
      {"a.h\x1A", "a.h\nx.h\ny.h\n\x1A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_with_lines(c.list, {"x.h", "y.h"}), c.after) << c.list;
  }
}

TEST(SongListFileTest, ListedSongsAreMeasuredAsThePackerExtractsThem) {
  FakeFileSystem files;
  files.create("data/!flist", "a.h\r\nmissing.h\n\nplain.txt\nsub\\b.h\n");
  files.create("data/a.h", "// a\nconst char a[] PROGMEM =\r\n\"a:d=4:\"\r\n\"c,d\";\r\n");
  files.create("data/plain.txt", "no marker here\n");
  files.create("data/sub/b.h", "PROGMEM\n\"b:d=4:e\";");
  SongListFile list;
  ASSERT_TRUE(read_song_list(files, "data/!flist", &list).is_ok());
  EXPECT_TRUE(list.exists);
  EXPECT_EQ(list.bytes, files.contents("data/!flist"));
  EXPECT_EQ(list.lines,
            (std::vector<std::string>{"a.h", "missing.h", "", "plain.txt", "sub\\b.h"}));
  std::vector<ListedSong> songs = measure_listed_songs(files, "data/", list.lines);
  ASSERT_EQ(songs.size(), 5u);
  EXPECT_EQ(songs[0].text_size, std::string("a:d=4:c,d").size());
  EXPECT_EQ(songs[1].text_size, 0u);  // no source: an empty song
  EXPECT_EQ(songs[2].text_size, 0u);
  EXPECT_EQ(songs[3].text_size, 0u);  // no marker line: an empty song
  EXPECT_EQ(songs[4].text_size, std::string("b:d=4:e").size());
  EXPECT_EQ(songs[4].list_line, "sub\\b.h");
}

TEST(SongListFileTest, AListThatIsNotThereIsEmpty) {
  FakeFileSystem files;
  SongListFile list;
  ASSERT_TRUE(read_song_list(files, "data/!flist", &list).is_ok());
  EXPECT_FALSE(list.exists);
  EXPECT_TRUE(list.lines.empty());
  files.open_errors_["data/!flist"] = EACCES;
  Status denied = read_song_list(files, "data/!flist", &list);
  EXPECT_EQ(denied.message(), "data/!flist: cannot open: Permission denied");
}

}  // namespace
}  // namespace songpack
