#include "songlist/file_batch.h"

#include <gtest/gtest.h>

#include "support/fake_file_system.h"

namespace songpack {
namespace {

using Steps = std::vector<std::string>;

TEST(FileBatchTest, NothingIsInPlaceUntilEveryFileIsWhole) {
  FakeFileSystem files;
  files.create("data/!flist", "old\n");
  files.write_limits_["data/b.h"] = {3, ENOSPC};
  {
    FileBatch batch(files);
    ASSERT_TRUE(batch.add("data/a.h", "song a", true).is_ok());
    Status full = batch.add("data/b.h", "song b", true);
    EXPECT_EQ(full.message(), "data/b.h: cannot write: No space left on device");
  }
  // The batch went without a commit: what it wrote went with it.
  EXPECT_FALSE(files.exists("data/a.h"));
  EXPECT_FALSE(files.exists("data/b.h"));
  EXPECT_EQ(files.contents("data/!flist"), "old\n");
  EXPECT_TRUE(files.commits_.empty());
}

// One sync for the whole batch before any name is given, the new files where nothing stands
// first, the list last, all under one hold of the interrupts, and the folders synced once.
TEST(FileBatchTest, SyncedOnceThenPlacedUnderOneHold) {
  FakeFileSystem files;
  files.create("data/b.h", "old b");
  FileBatch batch(files);
  ASSERT_TRUE(batch.add("data/b.h", "new b").is_ok());
  ASSERT_TRUE(batch.add("data/a.h", "song a", true).is_ok());
  ASSERT_TRUE(batch.add("data/!flist", "b.h\na.h\n").is_ok());
  ASSERT_TRUE(batch.sync().is_ok());
  BatchOutcome outcome = batch.place();
  EXPECT_TRUE(outcome.committed);
  EXPECT_TRUE(outcome.status.is_ok()) << outcome.status.message();
  EXPECT_EQ(files.steps_, (Steps{"sync 3 files", "hold", "place data/a.h", "place data/b.h",
                                 "place data/!flist", "sync folders", "release"}));
  EXPECT_EQ(files.contents("data/b.h"), "new b");
  // Not one sync a file: the batch's sync wrote them.
  EXPECT_EQ(files.commits_, (Steps{"data/a.h", "data/b.h", "data/!flist"}));
}

TEST(FileBatchTest, ANewFileNeverTakesTheNameOfOneThatCame) {
  FakeFileSystem files;
  FileBatch batch(files);
  ASSERT_TRUE(batch.add("data/a.h", "song a", true).is_ok());
  ASSERT_TRUE(batch.add("data/b.h", "song b", true).is_ok());
  ASSERT_TRUE(batch.add("data/!flist", "a.h\nb.h\n").is_ok());
  files.before_commit_["data/b.h"] = [&] { files.create("data/b.h", "saved by hand"); };
  BatchOutcome outcome = batch.place();
  EXPECT_FALSE(outcome.committed);
  EXPECT_TRUE(outcome.status.is_ok());
  EXPECT_EQ(outcome.taken, "data/b.h");
  EXPECT_TRUE(outcome.left.empty());
  // a.h went again; b.h is the user's; the list was never touched.
  EXPECT_FALSE(files.exists("data/a.h"));
  EXPECT_EQ(files.contents("data/b.h"), "saved by hand");
  EXPECT_FALSE(files.exists("data/!flist"));
  EXPECT_EQ(files.steps_, (Steps{"hold", "place data/a.h", "take back data/a.h", "release"}));
}

TEST(FileBatchTest, AFailureTakesBackWhatItCanAndNamesTheRest) {
  FakeFileSystem files;
  files.create("data/b.h", "old b");
  files.commit_errors_["data/!flist"] = EACCES;
  FileBatch batch(files);
  ASSERT_TRUE(batch.add("data/a.h", "song a", true).is_ok());
  ASSERT_TRUE(batch.add("data/b.h", "new b").is_ok());
  ASSERT_TRUE(batch.add("data/!flist", "a.h\nb.h\n").is_ok());
  BatchOutcome outcome = batch.place();
  EXPECT_FALSE(outcome.committed);
  EXPECT_EQ(outcome.status.message(), "data/!flist: cannot replace: Permission denied");
  EXPECT_EQ(outcome.left, (Steps{"data/b.h"}));
  EXPECT_FALSE(files.exists("data/a.h"));
  EXPECT_FALSE(files.exists("data/!flist"));
}

TEST(FileBatchTest, SyncFailures) {
  {
    FakeFileSystem files;
    files.sync_error_ = EIO;
    FileBatch batch(files);
    ASSERT_TRUE(batch.add("data/a.h", "song a", true).is_ok());
    EXPECT_EQ(batch.sync().message(), "data: cannot sync: Input/output error");
  }
  // Only the folder's sync failed: the files are in place, and said to be so.
  FakeFileSystem files;
  files.folder_sync_error_ = EIO;
  FileBatch batch(files);
  ASSERT_TRUE(batch.add("data/a.h", "song a", true).is_ok());
  ASSERT_TRUE(batch.add("data/!flist", "a.h\n").is_ok());
  ASSERT_TRUE(batch.sync().is_ok());
  BatchOutcome outcome = batch.place();
  EXPECT_TRUE(outcome.committed);
  EXPECT_EQ(outcome.status.message(),
            "data/!flist: in place, but its folder cannot be synced: Input/output error; it may "
            "not survive a power cut");
  EXPECT_EQ(files.contents("data/!flist"), "a.h\n");
}

}  // namespace
}  // namespace songpack
