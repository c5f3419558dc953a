#include "songlist/file_batch.h"

#include <gtest/gtest.h>

#include "support/fake_file_system.h"

namespace songpack {
namespace {

TEST(FileBatchTest, NothingIsInPlaceUntilEveryFileIsWhole) {
  FakeFileSystem files;
  files.create("data/!flist", "old\n");
  files.write_limits_["data/b.h"] = {3, ENOSPC};
  {
    FileBatch batch(files);
    ASSERT_TRUE(batch.add("data/a.h", "song a").is_ok());
    Status full = batch.add("data/b.h", "song b");
    EXPECT_EQ(full.message(), "data/b.h: cannot write: No space left on device");
  }
  // The batch went without a commit: what it wrote went with it.
  EXPECT_FALSE(files.exists("data/a.h"));
  EXPECT_FALSE(files.exists("data/b.h"));
  EXPECT_EQ(files.contents("data/!flist"), "old\n");
  EXPECT_TRUE(files.commits_.empty());
}

TEST(FileBatchTest, CommitsInOrderUpToTheFirstFailure) {
  FakeFileSystem files;
  files.commit_errors_["data/b.h"] = EACCES;
  FileBatch batch(files);
  for (const char* path : {"data/a.h", "data/b.h", "data/!flist"}) {
    ASSERT_TRUE(batch.add(path, path).is_ok());
  }
  std::vector<std::string> committed;
  Status failed = batch.commit(&committed);
  EXPECT_EQ(failed.message(), "data/b.h: cannot replace: Permission denied");
  EXPECT_EQ(committed, (std::vector<std::string>{"data/a.h"}));
  EXPECT_EQ(files.contents("data/a.h"), "data/a.h");
  EXPECT_FALSE(files.exists("data/!flist"));
  EXPECT_EQ(files.commits_, (std::vector<std::string>{"data/a.h (durable)"}));
}

}  // namespace
}  // namespace songpack
