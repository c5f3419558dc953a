#include "pack/list_length.h"

#include <gtest/gtest.h>

#include "pack/build_driver.h"
#include "support/fake_file_system.h"

namespace songpack {
namespace {

TEST(ListLengthTest, CountsTheLinesTheBuildReads) {
  struct Case {
    std::string list;
    uint64_t lines;
  } cases[] = {
      {"", 0},
      {"\n", 1},
      {"a", 1},
      {"a\n", 1},
      {"a\nb", 2},
      {"a\r\nb\r\n", 2},
      {"a\n\r", 2},
      {"\n\n\n", 3},
      {"a\x1a\nb\n", 1},
      {"\x1a"
       "a\n",
       0},
      {std::string(10000, '\n'), 10000},
  };
  for (const Case& c : cases) {
    for (size_t buffer : {size_t{16}, LineReader::DEFAULT_BUFFER_SIZE}) {
      FakeFileSystem fs;
      fs.create("list", c.list);
      LineReader list(fs, "list", buffer);
      uint64_t lines = 0;
      EXPECT_TRUE(count_list_lines(list, &lines));
      EXPECT_EQ(lines, c.lines) << c.list;
      // As many as reading it line by line gives.
      ASSERT_TRUE(list.rewind());
      uint64_t read = 0;
      std::string line;
      for (; !list.at_end(); ++read) list.read_line(line);
      EXPECT_EQ(read, c.lines) << c.list;
    }
  }
}

// A folder whose list names `lines` missing sources.
struct LongList {
  explicit LongList(size_t lines, BuildOptions options = {}) : options_(std::move(options)) {
    std::string list;
    for (size_t i = 0; i < lines; ++i) list += "missing" + std::to_string(i) + ".h\n";
    fs_.create(options_.list_path, list);
    fs_.create("songlib.dat", "previous");
  }
  int run() { return build_library(fs_, console_, options_); }

  BuildOptions options_;
  FakeFileSystem fs_;
  FakeConsole console_;
};

TEST(ListLengthTest, AListLongerThanTheSlotsIsRefusedBeforeAnySourceIsOpened) {
  LongList folder(10000);
  EXPECT_EQ(folder.run(), EXIT_FAILED);
  EXPECT_EQ(
      folder.console_.messages_,
      (std::vector<std::string>{"data/!flist: 10000 songs listed, but a library holds at most 96",
                                "songlib.dat left as it was"}));
  EXPECT_EQ(folder.fs_.files_read_, std::vector<std::string>{"data/!flist"});
  // The lines are printed as the sizing pass prints those it reads, though no source is read.
  std::string printed;
  for (int i = 0; i < 10000; ++i) printed += "missing" + std::to_string(i) + ".h\r\n";
  EXPECT_EQ(folder.console_.output_, printed);
  EXPECT_EQ(folder.fs_.contents("songlib.dat"), "previous");
  EXPECT_EQ(folder.console_.key_waits_, 0);
}

TEST(ListLengthTest, AListOfAsManyLinesAsSlotsIsReadAsBefore) {
  LongList folder(96);
  EXPECT_EQ(folder.run(), EXIT_FAILED);  // for the missing sources
  EXPECT_EQ(folder.console_.messages_.size(), 96u);
  EXPECT_EQ(folder.console_.messages_[0],
            "data/missing0.h: cannot open: No such file or directory; packed as an empty song");
  EXPECT_EQ(folder.fs_.contents("songlib.dat").size(), 1536u + 96);
  EXPECT_EQ(folder.console_.output_.substr(0, 13), "missing0.h\r\nm");
}

TEST(ListLengthTest, CStringLinesAreCountedAsAtLeastOneSongEach) {
  BuildOptions options;
  options.program = "songlib";
  options.reading = SongReading::CStrings;
  options.show_list_lines = false;
  options.wait_for_key = false;
  LongList folder(97, options);
  EXPECT_EQ(folder.run(), EXIT_FAILED);
  EXPECT_EQ(folder.console_.messages_,
            (std::vector<std::string>{"data/!flist: 97 lines listed, each at least one song, "
                                      "but a library holds at most 96",
                                      "songlib.dat left as it was"}));
}

TEST(ListLengthTest, AListThatCannotBeReadIsLeftToThePasses) {
  LongList folder(200);
  folder.fs_.read_errors_["data/!flist"] = {40, EIO};
  EXPECT_EQ(folder.run(), EXIT_FAILED);
  // As before: the lines before the failure are read and their songs said missing, then the
  // failure stops the run.
  ASSERT_GE(folder.console_.messages_.size(), 2u);
  EXPECT_EQ(folder.console_.messages_.back(), "data/!flist: cannot read: Input/output error");
  EXPECT_EQ(folder.fs_.contents("songlib.dat"), "previous");
}

}  // namespace
}  // namespace songpack
