#include "songlist/song_list_update.h"

#include <gtest/gtest.h>

#include "support/fake_file_system.h"

namespace songpack {
namespace {

using Steps = std::vector<std::string>;

TEST(SongListUpdateTest, TheTurnIsHeldFromTheReadToTheCommit) {
  FakeFileSystem files;
  files.create("data/!flist", "old.h\n");
  files.create("data/old.h", "x");
  files.locked_folders_.insert("data");
  {
    SongListUpdate update(files, "data", "data/!flist");
    bool busy = false;
    ASSERT_TRUE(update.take_turn(false, true, &busy).is_ok());
    EXPECT_TRUE(busy);
    ASSERT_TRUE(update.take_turn(true, true, &busy).is_ok());
    EXPECT_FALSE(busy);
    SongListFile list;
    std::vector<std::string> names;
    bool exists = false;
    ASSERT_TRUE(update.read(&list, &names, &exists).is_ok());
    EXPECT_EQ(list.lines, (Steps{"old.h"}));
    EXPECT_EQ(names, (Steps{"!flist", "old.h"}));
    UpdateOutcome outcome = update.commit({{"data/new.h", "song", false}}, {"new.h"});
    EXPECT_TRUE(outcome.committed);
    EXPECT_TRUE(outcome.status.is_ok());
  }
  EXPECT_EQ(files.contents("data/!flist"), "old.h\nnew.h\n");
  EXPECT_EQ(files.steps_.front(), "lock data");
  EXPECT_EQ(files.steps_.back(), "unlock data");
}

TEST(SongListUpdateTest, AFolderMadeForTheTurnGoesWhenNothingIsCommitted) {
  FakeFileSystem files;
  {
    SongListUpdate update(files, "songs", "songs/!flist");
    bool busy = false;
    ASSERT_TRUE(update.take_turn(false, true, &busy).is_ok());
    EXPECT_FALSE(update.made_folders().empty());
  }
  EXPECT_EQ(files.steps_, (Steps{"make songs", "lock songs", "remove songs", "unlock songs"}));
  // A dry run makes no folder, and needs no turn where there is none.
  files.steps_.clear();
  SongListUpdate update(files, "songs", "songs/!flist");
  bool busy = false;
  ASSERT_TRUE(update.take_turn(false, false, &busy).is_ok());
  EXPECT_TRUE(update.made_folders().empty());
  EXPECT_TRUE(files.steps_.empty());
}

TEST(SongListUpdateTest, AListChangedSinceItWasReadIsNotReplaced) {
  FakeFileSystem files;
  files.create("data/!flist", "a.h\n");
  SongListUpdate update(files, "data", "data/!flist");
  bool busy = false;
  ASSERT_TRUE(update.take_turn(false, true, &busy).is_ok());
  SongListFile list;
  std::vector<std::string> names;
  bool exists = false;
  ASSERT_TRUE(update.read(&list, &names, &exists).is_ok());
  files.create("data/!flist", "a.h\nsaved.h\n");  // by hand, meanwhile
  UpdateOutcome outcome = update.commit({{"data/new.h", "song", false}}, {"new.h"});
  EXPECT_FALSE(outcome.committed);
  EXPECT_EQ(outcome.changed, "data/!flist");
  EXPECT_EQ(files.contents("data/!flist"), "a.h\nsaved.h\n");
  EXPECT_FALSE(files.exists("data/new.h"));
}

TEST(SongListUpdateTest, AUtf16ListIsRefusedInTheWordsOfThePacker) {
  FakeFileSystem files;
  files.create("data/!flist", std::string("\xFF\xFE"
                                          "a\0.\0h\0\n\0",
                                          10));
  SongListUpdate update(files, "data", "data/!flist");
  SongListFile list;
  std::vector<std::string> names;
  bool exists = false;
  EXPECT_EQ(update.read(&list, &names, &exists).message(),
            "data/!flist: the song list looks like UTF-16 text: its names hold zero bytes and "
            "name no files; save it as UTF-8 or ASCII");
  // A byte order mark of UTF-8 is the packer's warning, not a refusal.
  files.create("data/!flist",
               "\xEF\xBB\xBF"
               "a.h\n");
  EXPECT_TRUE(update.read(&list, &names, &exists).is_ok());
}

}  // namespace
}  // namespace songpack
