#include "scratch_file.h"

#include <gtest/gtest.h>

#include "fake_file_system.h"

namespace songpack {
namespace {

void put_text(ScratchFile& scratch, const std::string& text) {
  ASSERT_TRUE(scratch.start_text().is_ok());
  scratch.text().write(text);
  ASSERT_TRUE(scratch.finish_text().is_ok());
}

std::string read_back(ScratchFile& scratch) {
  std::string text(static_cast<size_t>(scratch.text_size()), '?');
  scratch.rewind_text();
  EXPECT_EQ(scratch.read_text(text.data(), text.size()), text.size());
  return text;
}

TEST(ScratchFileTest, EachTextReplacesTheLastWhateverItsLength) {
  FakeFileSystem fs;
  fs.create(SCRATCH_PATH, "from an earlier run, longer than any text here");
  ScratchFile scratch(fs);
  for (const std::string text : {"a long first text", "short", "", "medium text"}) {
    put_text(scratch, text);
    EXPECT_EQ(fs.contents(SCRATCH_PATH), text);
    EXPECT_EQ(scratch.text_size(), text.size());
    EXPECT_EQ(read_back(scratch), text);
  }
  EXPECT_EQ(fs.files_created_, std::vector<std::string>{SCRATCH_PATH});  // kept open
  EXPECT_TRUE(scratch.close().is_ok());
}

TEST(ScratchFileTest, AnAbandonedTextIsCutAway) {
  FakeFileSystem fs;
  ScratchFile scratch(fs);
  ASSERT_TRUE(scratch.start_text().is_ok());
  scratch.text().write(std::string(20000, 'x'));
  put_text(scratch, "");
  EXPECT_EQ(fs.contents(SCRATCH_PATH), "");
}

TEST(ScratchFileTest, ClosedScratchIsCreatedAgain) {
  FakeFileSystem fs;
  ScratchFile scratch(fs);
  put_text(scratch, "one");
  EXPECT_TRUE(close_all_files().is_ok());
  fs.create(SCRATCH_PATH, "someone else's longer file");
  put_text(scratch, "two");
  EXPECT_EQ(fs.contents(SCRATCH_PATH), "two");
  EXPECT_EQ(fs.files_created_.size(), 2u);
}

TEST(ScratchFileTest, FailuresNameTmpTxt) {
  FakeFileSystem fs;
  fs.open_errors_[SCRATCH_PATH] = EACCES;
  ScratchFile scratch(fs);
  EXPECT_EQ(scratch.start_text().message(), "tmp.txt: cannot create: Permission denied");
}

}  // namespace
}  // namespace songpack
