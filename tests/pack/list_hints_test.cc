#include "pack/list_hints.h"

#include <gtest/gtest.h>

#include "support/fake_file_system.h"

namespace songpack {
namespace {

TEST(ListHintsTest, FoundInAnyCaseFollowsEachPartOfThePath) {
  FakeFileSystem files;
  files.create("data/Sub/Tune.h", "");
  files.create("data/sub.h", "");
  files.create("top.h", "");
  struct Case {
    std::string folder, relative, found;
    bool exact;
  } cases[] = {
      {"data/", "Sub/Tune.h", "data/Sub/Tune.h", true},
      {"data/", "sub/tune.H", "data/Sub/Tune.h", false},
      {"data/", "SUB\\TUNE.H", "data/Sub/Tune.h", false},
      {"data/", "./Sub//Tune.h", "data/./Sub//Tune.h", true},
      {"data/", "Sub.H", "data/sub.h", false},
      {"data/", "other/Tune.h", "", true},
      {"data/", "Sub/Tune.h/x", "", true},
      {"", "TOP.h", "top.h", false},
      {"nowhere/", "top.h", "", true},
  };
  for (const Case& c : cases) {
    bool exact = false;
    EXPECT_EQ(found_in_any_case(files, c.folder, c.relative, &exact), c.found) << c.relative;
    if (!c.found.empty()) {
      EXPECT_EQ(exact, c.exact) << c.relative;
    }
  }
}

TEST(ListHintsTest, AMissingListIsLookedForWhereItBelongs) {
  struct Case {
    std::string list_path;
    std::vector<std::string> files;
    std::string note;  // "" for none
  } cases[] = {
      {"data/!flist", {"data/a.h"}, "note: looked in /home/user/songs/data, which holds no !flist"},
      {"data/!flist",
       {"data/!flist.txt"},
       "note: looked in /home/user/songs/data, which holds !flist.txt but no !flist: rename it "
       "to !flist (Notepad adds .txt when it saves, and Explorer hides it)"},
      {"data/!flist",
       {"data/!FLIST ", "data/!Flist.old", "data/flist"},
       "note: looked in /home/user/songs/data, which holds !FLIST  and !Flist.old but no "
       "!flist: rename one to !flist"},
      {"proj/data/!flist",
       {"proj/other/!flist"},
       "note: /home/user/songs/proj holds no folder data, where the song list !flist belongs"},
      {"songs/list.txt",
       {"x.h"},
       "note: /home/user/songs holds no folder songs, where the song "
       "list list.txt belongs"},
      {"list", {"x.h"}, "note: looked in /home/user/songs, which holds no list"},
      // There, but not readable: the first message said why.
      {"data/!flist", {"data/!flist"}, ""},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    for (const std::string& path : c.files) files.create(path, "");
    FakeConsole console;
    BuildOptions options;
    BuildReport report(console, options, nullptr);
    hint_missing_list(files, c.list_path, report);
    EXPECT_EQ(console.messages_,
              c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note})
        << c.list_path;
  }
}

}  // namespace
}  // namespace songpack
