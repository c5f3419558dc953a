#include "extract/scratch_file.h"

#include <gtest/gtest.h>

#include "support/fake_file_system.h"

namespace songpack {
namespace {

void put_text(ScratchFile& scratch, const std::string& text) {
  ASSERT_TRUE(scratch.start_text().is_ok());
  scratch.write(text.data(), text.size());
  ASSERT_TRUE(scratch.finish_text().is_ok());
}

std::string read_back(ScratchFile& scratch) {
  std::string text(static_cast<size_t>(scratch.text_size()), '?');
  scratch.rewind_text();
  EXPECT_EQ(scratch.read_text(text.data(), text.size()), text.size());
  return text;
}

// The file the scratch file writes into, before it is kept.
const std::string& private_file(FakeFileSystem& fs) { return fs.contents(fs.files_created_.at(0)); }

TEST(ScratchFileTest, EachTextReplacesTheLastWhateverItsLength) {
  FakeFileSystem fs;
  ScratchFile scratch(fs, SCRATCH_PATH, 1000);
  for (const std::string text : {"a long first text", "short", "", "medium text"}) {
    put_text(scratch, text);
    EXPECT_EQ(private_file(fs), text);
    EXPECT_EQ(scratch.text_size(), text.size());
    EXPECT_EQ(read_back(scratch), text);
  }
  EXPECT_EQ(fs.files_created_.size(), 1u);  // created once
  EXPECT_TRUE(scratch.close().is_ok());
}

TEST(ScratchFileTest, KeptOnlyWhenAskedAndThenAtOnce) {
  FakeFileSystem fs;
  fs.create(SCRATCH_PATH, "from an earlier run");
  {
    ScratchFile scratch(fs, SCRATCH_PATH, 1000);
    put_text(scratch, "one");
    put_text(scratch, "two");
    EXPECT_EQ(fs.contents(SCRATCH_PATH), "from an earlier run");
    EXPECT_TRUE(scratch.keep().is_ok());
    EXPECT_EQ(fs.contents(SCRATCH_PATH), "two");
    EXPECT_EQ(fs.commits_, std::vector<std::string>{SCRATCH_PATH});  // no sync for scratch
  }
  {
    ScratchFile scratch(fs, SCRATCH_PATH, 1000);
    put_text(scratch, "three");
  }
  EXPECT_EQ(fs.contents(SCRATCH_PATH), "two");
  EXPECT_EQ(fs.paths().size(), 1u);  // the private file went with the scratch file
}

TEST(ScratchFileTest, AnAbandonedTextIsCutAway) {
  FakeFileSystem fs;
  ScratchFile scratch(fs, SCRATCH_PATH, 100000);
  ASSERT_TRUE(scratch.start_text().is_ok());
  std::string long_text(20000, 'x');
  scratch.write(long_text.data(), long_text.size());
  put_text(scratch, "");
  EXPECT_EQ(private_file(fs), "");
}

TEST(ScratchFileTest, ATextPastTheLimitIsMeasuredButNotWritten) {
  FakeFileSystem fs;
  ScratchFile scratch(fs, SCRATCH_PATH, 10);
  ASSERT_TRUE(scratch.start_text().is_ok());
  for (int i = 0; i < 1000; ++i) scratch.write("0123456789", 10);
  ASSERT_TRUE(scratch.finish_text().is_ok());
  EXPECT_EQ(scratch.text_size(), 10000u);
  EXPECT_EQ(private_file(fs), "0123456789");
}

TEST(ScratchFileTest, TheHashTellsTextsApart) {
  FakeFileSystem fs;
  ScratchFile scratch(fs, SCRATCH_PATH, 1000);
  auto hash_of = [&](const std::vector<std::string>& pieces) {
    EXPECT_TRUE(scratch.start_text().is_ok());
    for (const std::string& piece : pieces) scratch.write(piece.data(), piece.size());
    EXPECT_TRUE(scratch.finish_text().is_ok());
    return scratch.text_hash();
  };
  uint64_t whole = hash_of({"abcdefghijklmnopqrstuvwxyz"});
  EXPECT_EQ(hash_of({"abc", "defghijklm", "", "nopqrstuvwxyz"}), whole);
  EXPECT_NE(hash_of({"abcdefghijklmnopqrstuvwxyZ"}), whole);
  EXPECT_NE(hash_of({"bacdefghijklmnopqrstuvwxyz"}), whole);
  EXPECT_NE(hash_of({""}), hash_of({std::string(1, '\0')}));
}

TEST(ScratchFileTest, ClosedBetweenPassesAndOpenedAgain) {
  FakeFileSystem fs;
  ScratchFile scratch(fs, SCRATCH_PATH, 1000);
  put_text(scratch, "one");
  EXPECT_TRUE(close_all_files().is_ok());
  put_text(scratch, "two");
  EXPECT_EQ(read_back(scratch), "two");
  EXPECT_EQ(fs.files_created_.size(), 1u);
}

TEST(ScratchFileTest, SeveralTextsOfOneSourceAndDroppedOnes) {
  FakeFileSystem fs;
  ScratchFile scratch(fs, SCRATCH_PATH, 5);
  ASSERT_TRUE(scratch.start_text().is_ok());
  scratch.write("one", 3);
  scratch.next_text();
  scratch.write("dropped", 7);
  scratch.drop_text();
  scratch.write("two", 3);  // begins a text of its own
  scratch.next_text();
  scratch.write("three33", 7);  // past the limit of 5
  ASSERT_TRUE(scratch.finish_text().is_ok());
  ASSERT_EQ(scratch.texts().size(), 3u);
  std::vector<std::string> texts;
  for (const ScratchFile::Text& text : scratch.texts()) {
    std::string bytes(static_cast<size_t>(std::min<uint64_t>(text.size, 5)), '?');
    scratch.rewind_text(text);
    scratch.read_text(bytes.data(), bytes.size());
    texts.push_back(bytes);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(scratch.texts()[2].size, 7u);
  EXPECT_EQ(private_file(fs), "onetwothree");
  // The same text gives the same hash wherever it stands.
  ScratchFile other(fs, "other", 100);
  ASSERT_TRUE(other.start_text().is_ok());
  other.write("two", 3);
  ASSERT_TRUE(other.finish_text().is_ok());
  EXPECT_EQ(other.texts()[0].hash, scratch.texts()[1].hash);
  EXPECT_NE(scratch.texts()[0].hash, scratch.texts()[1].hash);
}

TEST(ScratchFileTest, FailuresNameTmpTxt) {
  FakeFileSystem fs;
  fs.replace_errors_[SCRATCH_PATH] = EACCES;
  ScratchFile scratch(fs, SCRATCH_PATH, 1000);
  EXPECT_EQ(scratch.start_text().message(), "tmp.txt: cannot create: Permission denied");
}

}  // namespace
}  // namespace songpack
