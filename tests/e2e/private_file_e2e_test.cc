// End-to-end: the private file a library is built in. It has a name only for the moment
// before the rename; a `kill -9` in that moment leaves it, as TARGET.songpack-XXXXXX, and the
// next run removes it once its writer is gone, but never a file that a writer still holds,
// another user's, or one that only looks alike. And the file that is replaced is the one
// whose links are counted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/e2e_support.h"

namespace songpack {
namespace {

namespace fs = std::filesystem;

// The names in `dir` that follow the private files' pattern.
std::vector<std::string> leftovers(const TempDir& dir) {
  std::vector<std::string> found;
  for (const std::string& name : dir.list()) {
    if (name.find(".songpack-") != std::string::npos) found.push_back(name);
  }
  return found;
}

class PrivateFileTest : public ::testing::Test {
 protected:
  PrivateFileTest() {
    dir_.write("data/a.h", song_source("tune"));
    dir_.write("data/!flist", "a.h\n");
    dir_.write("songlib.dat", "previous");
  }
  // songpack under strace, killed by SIGKILL as it enters its `nth` rename: the library's is
  // the first, tmp.txt's the second.
  RunResult killed_at_rename(int nth) {
    RunOptions options{{"-o", trace_.path() + "/trace.txt", "-e", "trace=rename", "-e",
                        "inject=rename:signal=KILL:when=" + std::to_string(nth), SONGPACK_BINARY},
                       // LeakSanitizer cannot work under ptrace.
                       [] { setenv("ASAN_OPTIONS", "detect_leaks=0", 1); },
                       ""};
    return run_tool("/usr/bin/strace", dir_.path(), options);
  }
  TempDir dir_;
  TempDir trace_;
};

TEST_F(PrivateFileTest, AKillInTheMomentBeforeTheRenameIsCleanedUpByTheNextRun) {
  if (system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  struct Case {
    int rename;
    std::string target;
  } cases[] = {{1, "songlib.dat"}, {2, "tmp.txt"}};
  for (const Case& c : cases) {
    RunResult killed = killed_at_rename(c.rename);
    EXPECT_NE(trace_.read("trace.txt").find("+++ killed by SIGKILL +++"), std::string::npos)
        << killed.err << trace_.read("trace.txt");
    std::vector<std::string> left = leftovers(dir_);
    ASSERT_EQ(left.size(), 1u) << c.target;
    EXPECT_EQ(left[0].substr(0, c.target.size() + 10), c.target + ".songpack-");
    if (c.rename == 1) {
      EXPECT_EQ(dir_.read("songlib.dat"), "previous");
    }
    RunResult next = run_tool(SONGPACK_BINARY, dir_.path());
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(dir_.list(), (std::vector<std::string>{"data", "songlib.dat", "tmp.txt"}))
        << c.target;
    EXPECT_EQ(dir_.read("songlib.dat").substr(1536), std::string("tune\0", 5));
  }
}

TEST_F(PrivateFileTest, OnlyLeftoversOfThisUsersWritersThatAreGoneAreRemoved) {
  struct Planted {
    std::string name;
    bool removed;
  } planted[] = {
      {"songlib.dat.songpack-Ab3dE9", true},
      {"songlib.dat.songpack-held01", false},   // its writer still holds it
      {"songlib.dat.backup", false},            // the user's own
      {"songlib.dat.songpack-abcde", false},    // five letters
      {"songlib.dat.songpack-abcdefg", false},  // seven
      {"songlib.dat.songpack-ab_def", false},
      {"other.dat.songpack-abcdef", false},    // another target's
      {"songlib.dat.songpack-linked", false},  // a second link to it stands elsewhere
      {"songlib.dat.songpack-symbol", false},  // a symbolic link
      {"songlib.dat.songpack-nobody", false},  // another user's
  };
  for (const Planted& p : planted) {
    if (p.name != "songlib.dat.songpack-symbol") dir_.write(p.name, "left");
  }
  ASSERT_EQ(link((dir_ / "songlib.dat.songpack-linked").c_str(), (dir_ / "kept").c_str()), 0);
  ASSERT_EQ(symlink("kept", (dir_ / "songlib.dat.songpack-symbol").c_str()), 0);
  int held = open((dir_ / "songlib.dat.songpack-held01").c_str(), O_RDWR);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const bool root = geteuid() == 0;
  if (root) {
    passwd* nobody = getpwnam("nobody");
    ASSERT_EQ(chown((dir_ / "songlib.dat.songpack-nobody").c_str(), nobody->pw_uid, 0), 0);
  }
  RunResult result = run_tool(SONGPACK_BINARY, dir_.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  for (const Planted& p : planted) {
    if (p.name == "songlib.dat.songpack-nobody" && !root) continue;
    EXPECT_EQ(dir_.exists(p.name), !p.removed) << p.name;
  }
  // Once its writer lets it go, it is a leftover like any other.
  close(held);
  ASSERT_EQ(run_tool(SONGPACK_BINARY, dir_.path()).exit_status, 0);
  EXPECT_FALSE(dir_.exists("songlib.dat.songpack-held01"));
}

// Another user plants songlib.dat in a shared folder as a link to a folder. It is not
// followed, and cannot be replaced; the folder's link count is no business of the run.
TEST_F(PrivateFileTest, APlantedLinkToAFolderGivesNoWordOfHardLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  TempDir shared;
  shared.write("data/a.h", song_source("tune"));
  shared.write("data/!flist", "a.h\n");
  chmod(shared.path().c_str(), 01777);
  fs::create_directories(shared / "elsewhere/sub");
  ASSERT_EQ(symlink((shared / "elsewhere").c_str(), (shared / "songlib.dat").c_str()), 0);
  ASSERT_EQ(lchown((shared / "songlib.dat").c_str(), 4242, 4242), 0);
  TempDir bin;
  RunResult result =
      run_tool(binary_for_nobody(bin, SONGPACK_BINARY), shared.path(), {{}, become_nobody, ""});
  ASSERT_NE(result.exit_status, 125) << "cannot drop to nobody";
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "songpack: songlib.dat: cannot create: a link that another user put in a shared "
            "folder, which is never followed\n");
  EXPECT_TRUE(fs::is_directory(shared / "elsewhere/sub"));
}

}  // namespace
}  // namespace songpack
