// End-to-end: how `songlib import` commits. Imports into one list take turns, and none loses
// another's song; a file saved under a header's name meanwhile is kept; a signal during the
// commit leaves the import whole or not begun; a folder whose sync fails is told as such; a
// list link that another user planted is refused, for root and for another user; and no
// command writes over the library it reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "support/e2e_support.h"

namespace songpack {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

bool have_strace() { return system("strace -V >/dev/null 2>&1") == 0; }

// A collection of `count` songs, `stem`0 to `stem`(count-1).
std::string collection(const std::string& stem, int count) {
  static const char* const LENGTHS[] = {"1", "2", "4", "8"};
  std::string songs;
  for (int i = 0; i < count; ++i) {
    songs += stem + std::to_string(i) + ":d=4,o=5,b=125:c,d,e," + LENGTHS[i % 4] + "g\n";
  }
  return songs;
}

// The lines of a list file.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ImportCommitTest : public ::testing::Test {
 protected:
  RunResult import(std::vector<std::string> args, std::function<void()> in_child = nullptr) {
    args.insert(args.begin(), "import");
    return run_tool(SONGLIB_BINARY, dir_.path(), {args, in_child, ""});
  }
  // songlib import under strace with `trace` (the injection), its trace in trace.txt.
  RunResult traced(const std::vector<std::string>& trace, std::vector<std::string> args) {
    std::vector<std::string> all = {"-f", "-o", trace_ / "trace.txt"};
    all.insert(all.end(), trace.begin(), trace.end());
    all.push_back(SONGLIB_BINARY);
    all.push_back("import");
    all.insert(all.end(), args.begin(), args.end());
    // LeakSanitizer cannot work under ptrace.
    return run_tool("/usr/bin/strace", dir_.path(),
                    {all, [] { setenv("ASAN_OPTIONS", "detect_leaks=0", 1); }, ""});
  }
  std::vector<std::string> list() const {
    return dir_.exists("data/!flist") ? lines_of(dir_.read("data/!flist"))
                                      : std::vector<std::string>{};
  }
  // The import whole (every new line added once, after the old ones, and its header there) or
  // not begun (the list and the folder as they were); no private file left either way.
  // Returns whether it is whole.
  bool whole_or_not_begun(const std::vector<std::string>& list_before,
                          const std::vector<std::string>& folder_before, size_t songs) {
    const std::vector<std::string> now = list();
    const std::vector<std::string> names = names_in(dir_ / "data");
    for (const std::string& name : names) {
      EXPECT_FALSE(contains(name, ".songpack-")) << "left behind: " << name;
    }
    if (now == list_before) {
      EXPECT_EQ(names, folder_before) << "a header outside the list";
      return false;
    }
    EXPECT_EQ(now.size(), list_before.size() + songs);
    EXPECT_TRUE(std::equal(list_before.begin(), list_before.end(), now.begin()));
    std::set<std::string> expected(folder_before.begin(), folder_before.end());
    expected.insert("!flist");
    for (size_t i = list_before.size(); i < now.size(); ++i) expected.insert(now[i]);
    EXPECT_EQ(names, std::vector<std::string>(expected.begin(), expected.end()));
    return true;
  }

  TempDir dir_;
  TempDir trace_;
};

// Runs at once, each with its own song: every song is listed once, whatever the order.
TEST_F(ImportCommitTest, ConcurrentImportsLoseNoSong) {
  constexpr int RUNS = 4, ROUNDS = 25;
  for (int run = 0; run < RUNS; ++run) {
    dir_.write("in" + std::to_string(run) + ".txt",
               collection("run" + std::to_string(run) + "_", 1));
  }
  for (int round = 0; round < ROUNDS; ++round) {
    fs::remove_all(dir_ / "data");
    std::vector<RunResult> results(RUNS);
    std::vector<std::thread> runs;
    for (int run = 0; run < RUNS; ++run) {
      runs.emplace_back([&, run] { results[run] = import({"in" + std::to_string(run) + ".txt"}); });
    }
    for (std::thread& run : runs) run.join();
    for (const RunResult& result : results) ASSERT_EQ(result.exit_status, 0) << result.err;
    std::vector<std::string> listed = list();
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, (std::vector<std::string>{"run0_0.h", "run1_0.h", "run2_0.h", "run3_0.h"}))
        << "round " << round;
  }
}

// Two songs of one name at once: both are kept, under two names, and both listed.
TEST_F(ImportCommitTest, ConcurrentImportsOfOneNameKeepBoth) {
  dir_.write("a.txt", "same:d=4,o=5,b=125:c\n");
  dir_.write("b.txt", "same:d=4,o=5,b=125:e\n");
  for (int round = 0; round < 15; ++round) {
    fs::remove_all(dir_ / "data");
    RunResult first, second;
    std::thread other([&] { second = import({"b.txt"}); });
    first = import({"a.txt"});
    other.join();
    ASSERT_EQ(first.exit_status, 0) << first.err;
    ASSERT_EQ(second.exit_status, 0) << second.err;
    ASSERT_EQ(list(), (std::vector<std::string>{"same.h", "same-2.h"})) << "round " << round;
    std::set<std::string> texts = {dir_.read("data/same.h"), dir_.read("data/same-2.h")};
    ASSERT_EQ(texts.size(), 2u);
  }
}

// The lock is the folder's, held here as another import would hold it.
class HeldFolder {
 public:
  explicit HeldFolder(const std::string& folder) {
    fs::create_directories(folder);
    // Not inherited by the runs the test starts, which would then hold it too.
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(flock(fd_, LOCK_EX), 0);
  }
  ~HeldFolder() { release(); }
  void release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Whether a child of this process waits in flock(2) within `seconds`: the run blocked on the
// lock, however slowly it started.
bool child_waits_in_flock(int seconds) {
  for (int tries = 0; tries < seconds * 100; ++tries) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string pid, name, state;
      long parent = 0;
      if (!(stat >> pid >> name >> state >> parent) || parent != getpid()) continue;
      std::ifstream call(entry.path() / "syscall");
      long number = -1;
      if (call >> number && number == SYS_flock) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(ImportCommitTest, TheNextRunWaitsSayingSoOrRefusesWithNoWait) {
  dir_.write("tune.txt", "tune:d=4,o=5,b=125:c\n");
  HeldFolder held(dir_ / "data");
  RunResult refused = import({"--no-wait", "tune.txt"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_TRUE(contains(refused.err,
                       "songlib: data/!flist: another import is adding to this list; nothing "
                       "written (without --no-wait, the import waits its turn)\n"))
      << refused.err;
  EXPECT_EQ(names_in(dir_ / "data"), std::vector<std::string>{});

  RunResult waited;
  std::thread waiting([&] { waited = import({"tune.txt"}, [] { alarm(30); }); });
  EXPECT_TRUE(child_waits_in_flock(20));
  EXPECT_FALSE(dir_.exists("data/!flist")) << "did not wait";
  held.release();
  waiting.join();
  EXPECT_EQ(waited.exit_status, 0) << waited.err;
  EXPECT_TRUE(contains(waited.err,
                       "songlib: data/!flist: note: another import is adding to this list: "
                       "waiting for it to end\n"))
      << waited.err;
  EXPECT_EQ(list(), std::vector<std::string>{"tune.h"});
}

// A file saved under a header's name while the import runs (here, while it syncs) is left as
// it is: the header takes the next free name, and the import says so.
TEST_F(ImportCommitTest, AFileSavedUnderAHeadersNameMeanwhileIsKept) {
  if (!have_strace()) GTEST_SKIP() << "strace is not installed";
  dir_.write("tune.txt", "tune:d=4,o=5,b=125:c\n");
  std::thread saving([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    dir_.write("data/tune.h", "the user's own");
  });
  RunResult result =
      traced({"-e", "trace=syncfs", "-e", "inject=syncfs:delay_enter=1500000"}, {"tune.txt"});
  saving.join();
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir_.read("data/tune.h"), "the user's own");
  EXPECT_EQ(list(), std::vector<std::string>{"tune-2.h"});
  EXPECT_TRUE(contains(result.err,
                       "songlib: data/tune.h: note: came while the import ran, and is left as it "
                       "is: planned again\n"))
      << result.err;
  EXPECT_TRUE(
      contains(result.err, "songlib: data/tune-2.h: note: slot 0 (the name tune.h is taken)"))
      << result.err;
}

// A signal that comes while the headers and the list are put in place waits until they all
// are; one that comes before leaves nothing. Each signal, at each rename and link of the
// commit, and at the sync before it.
TEST_F(ImportCommitTest, ASignalDuringTheCommitLeavesTheImportWholeOrNotBegun) {
  if (!have_strace()) GTEST_SKIP() << "strace is not installed";
  constexpr int SONGS = 4;
  dir_.write("data/!flist", "old.h\n");
  dir_.write("data/old.h", song_source("old:d=4:c"));
  dir_.write("tunes.txt", collection("tune", SONGS));
  struct Step {
    const char* call;
    int count;
    bool whole;  // what a signal at it leaves
  } steps[] = {{"syncfs", 1, false}, {"linkat", SONGS + 1, true}, {"rename", 1, true}};
  int runs = 0;
  for (const char* signal : {"INT", "TERM", "HUP"}) {
    for (const Step& step : steps) {
      for (int when = 1; when <= step.count; ++when) {
        const std::vector<std::string> list_before = list();
        const std::vector<std::string> folder_before = names_in(dir_ / "data");
        RunResult result = traced({"-e", std::string("trace=") + step.call, "-e",
                                   std::string("inject=") + step.call + ":signal=" + signal +
                                       ":when=" + std::to_string(when)},
                                  {"tunes.txt"});
        ++runs;
        const std::string trace = trace_.read("trace.txt");
        EXPECT_TRUE(contains(trace, std::string("killed by SIG") + signal))
            << signal << " at " << step.call << " " << when << ": " << result.err << trace;
        const bool whole = whole_or_not_begun(list_before, folder_before, SONGS);
        EXPECT_EQ(whole, step.whole) << signal << " at " << step.call << " " << when;
        // The next import finds the names that this one took, or none: no tune0-2.h for a
        // header left outside the list.
        if (whole) {
          fs::remove_all(dir_ / "data");
          dir_.write("data/!flist", "old.h\n");
          dir_.write("data/old.h", song_source("old:d=4:c"));
        }
      }
    }
  }
  EXPECT_EQ(runs, 3 * (1 + SONGS + 1 + 1));
}

// Signals at random moments of many imports: each is whole or not begun.
TEST_F(ImportCommitTest, SignalsAtAnyMomentLeaveNoHalfImport) {
  constexpr int SONGS = 24, RUNS = 40;
  dir_.write("tunes.txt", collection("tune", SONGS));
  std::mt19937 random(28);
  int whole = 0;
  for (int run = 0; run < RUNS; ++run) {
    fs::remove_all(dir_ / "data");
    dir_.write("data/!flist", "old.h\n");
    dir_.write("data/old.h", song_source("old:d=4:c"));
    const std::vector<std::string> list_before = list();
    const std::vector<std::string> folder_before = names_in(dir_ / "data");
    const int delay_us = std::uniform_int_distribution<int>(0, 8000)(random);
    const int signal = std::array<int, 3>{SIGINT, SIGTERM, SIGHUP}[run % 3];
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      if (chdir(dir_.path().c_str()) != 0) _exit(126);
      execl(SONGLIB_BINARY, SONGLIB_BINARY, "import", "tunes.txt", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    whole += whole_or_not_begun(list_before, folder_before, SONGS) ? 1 : 0;
  }
  std::cout << whole << " of " << RUNS << " interrupted imports were whole, the rest not begun\n";
}

// The headers and the list are in place, and only the folder's sync failed: the import says
// so, counts itself done, and a second run does not list the songs again.
TEST_F(ImportCommitTest, AFolderSyncThatFailsIsToldAsSuch) {
  if (!have_strace()) GTEST_SKIP() << "strace is not installed";
  dir_.write("tunes.txt", collection("tune", 2));
  RunResult result =
      traced({"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=1"}, {"tunes.txt"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(contains(result.err,
                       "songlib: data/!flist: in place, but its folder cannot be synced: "
                       "Input/output error; it may not survive a power cut\n"
                       "songlib: data/!flist: note: 2 lines added; 2 songs listed"))
      << result.err;
  EXPECT_FALSE(contains(result.err, "the list is as it was")) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"tune0.h", "tune1.h"}));
  // The data's own sync failing stops the import before any name is given.
  result = traced({"-e", "trace=syncfs", "-e", "inject=syncfs:error=EIO"}, {"tunes.txt"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(
      contains(result.err, "songlib: data: cannot sync: Input/output error; nothing written\n"))
      << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"tune0.h", "tune1.h"}));
  EXPECT_EQ(names_in(dir_ / "data"), (std::vector<std::string>{"!flist", "tune0.h", "tune1.h"}));
}

// The same in songpack and songlib pack: the library is in place, and said to be.
TEST_F(ImportCommitTest, PackTellsAFolderSyncThatFailsAfterTheRename) {
  if (!have_strace()) GTEST_SKIP() << "strace is not installed";
  dir_.write("data/a.h", song_source("a:d=4:c"));
  dir_.write("data/!flist", "a.h\n");
  dir_.write("songlib.dat", "previous");
  struct Case {
    std::vector<std::string> tool;
    std::string prefix;
  } cases[] = {{{SONGPACK_BINARY}, "songpack"}, {{SONGLIB_BINARY, "pack"}, "songlib"}};
  for (const Case& c : cases) {
    for (int when : {1, 2}) {
      dir_.write("songlib.dat", "previous");
      std::vector<std::string> args = {"-o", trace_ / "trace.txt",
                                       "-e", "trace=fsync",
                                       "-e", "inject=fsync:error=EIO:when=" + std::to_string(when)};
      args.insert(args.end(), c.tool.begin(), c.tool.end());
      RunResult result = run_tool("/usr/bin/strace", dir_.path(),
                                  {args, [] { setenv("ASAN_OPTIONS", "detect_leaks=0", 1); }, ""});
      EXPECT_EQ(result.exit_status, 1) << c.prefix;
      if (when == 1) {  // the library's own sync, before the rename
        EXPECT_EQ(result.err, c.prefix + ": songlib.dat: cannot replace: Input/output error\n");
        EXPECT_EQ(dir_.read("songlib.dat"), "previous");
      } else {
        EXPECT_EQ(result.err, c.prefix +
                                  ": songlib.dat: in place, but its folder cannot be synced: "
                                  "Input/output error; it may not survive a power cut\n");
        EXPECT_EQ(dir_.read("songlib.dat").substr(1536), std::string("a:d=4:c\0", 8));
      }
    }
  }
}

// In a shared folder (sticky, writable by all), another user plants the list as a link to a
// file that only its owner may read. The import refuses to read it, as root and as that
// owner, and writes nothing the planter could read.
TEST_F(ImportCommitTest, AListLinkPlantedByAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as three users";
  passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  struct Victim {
    const char* who;
    uid_t uid;
  } victims[] = {{"root", 0}, {"nobody", nobody->pw_uid}};
  const uid_t planter = 4242;
  TempDir bin;
  const std::string songlib = binary_for_nobody(bin, SONGLIB_BINARY);
  for (const Victim& victim : victims) {
    TempDir home;
    chmod(home.path().c_str(), 0755);
    home.write("secret.txt", "secret_one.h\nsecret_two.h\n");
    ASSERT_EQ(chown((home / "secret.txt").c_str(), victim.uid, 0), 0);
    chmod((home / "secret.txt").c_str(), 0600);
    TempDir shared;
    chmod(shared.path().c_str(), 01777);
    shared.write("tune.txt", "tune:d=4,o=5,b=125:c\n");
    chmod((shared / "tune.txt").c_str(), 0644);
    ASSERT_EQ(symlink((home / "secret.txt").c_str(), (shared / "!flist").c_str()), 0);
    ASSERT_EQ(lchown((shared / "!flist").c_str(), planter, planter), 0);
    RunOptions options{{"import", "-o", ".", "tune.txt"}, nullptr, ""};
    if (victim.uid != 0) options.in_child = become_nobody;
    RunResult result = run_tool(songlib, shared.path(), options);
    ASSERT_NE(result.exit_status, 125) << "cannot drop to nobody";
    EXPECT_EQ(result.exit_status, 1) << victim.who;
    EXPECT_EQ(result.err,
              "songlib: ./!flist: cannot open: a link that another user put in a shared folder, "
              "which is never followed; nothing written\n")
        << victim.who;
    EXPECT_EQ(names_in(shared.path()), (std::vector<std::string>{"!flist", "tune.txt"}))
        << victim.who;
    EXPECT_TRUE(fs::is_symlink(shared / "!flist"));
    EXPECT_EQ(home.read("secret.txt"), "secret_one.h\nsecret_two.h\n");
    // The packer does not read it either: the secret's lines never reach a library.
    fs::create_directories(shared / "data");
    ASSERT_EQ(symlink((home / "secret.txt").c_str(), (shared / "data/!flist").c_str()), 0);
    ASSERT_EQ(lchown((shared / "data/!flist").c_str(), planter, planter), 0);
    chmod((shared / "data").c_str(), 01777);
    result = run_tool(songlib, shared.path(), {{"pack"}, options.in_child, ""});
    EXPECT_EQ(result.exit_status, 1) << victim.who;
    EXPECT_TRUE(contains(result.err,
                         "data/!flist: cannot open: a link that another user put in a shared "
                         "folder, which is never followed"))
        << result.err;
    EXPECT_FALSE(fs::exists(shared / "songlib.dat")) << victim.who;
  }
}

// `--replace` writes to the name as the list spells it, which the packer reads; two spellings
// that disagree are refused, naming both.
TEST_F(ImportCommitTest, ReplaceWritesToTheListedSpelling) {
  dir_.write("data/!flist", "Tune.h\n");
  dir_.write("data/Tune.h", song_source("tune:d=4,o=5,b=125:c"));
  dir_.write("tune.txt", "tune:d=4,o=5,b=125:g\n");
  RunResult result = import({"--replace", "tune.txt"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(
      contains(result.err, "songlib: data/Tune.h: note: listed already, replacing the file there"))
      << result.err;
  EXPECT_EQ(names_in(dir_ / "data"), (std::vector<std::string>{"!flist", "Tune.h"}));
  EXPECT_TRUE(contains(dir_.read("data/Tune.h"), "\"g\";"));
  EXPECT_EQ(list(), std::vector<std::string>{"Tune.h"});

  fs::rename(dir_ / "data/Tune.h", dir_ / "data/tune.h");
  result = import({"--replace", "tune.txt"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(contains(result.err,
                       "songlib: tune.txt:1: --replace: the list names Tune.h and the folder "
                       "holds tune.h, one name in two spellings: rename one so that both "
                       "agree\n"))
      << result.err;
  EXPECT_EQ(names_in(dir_ / "data"), (std::vector<std::string>{"!flist", "tune.h"}));
}

TEST_F(ImportCommitTest, AUtf16ListIsRefusedInTheWordsOfThePacker) {
  const std::string utf16(
      "\xFF\xFE"
      "a\0.\0h\0\r\0\n\0",
      12);
  dir_.write("data/!flist", utf16);
  dir_.write("tune.txt", "tune:d=4,o=5,b=125:c\n");
  RunResult result = import({"tune.txt"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "songlib: data/!flist: the song list looks like UTF-16 text: its names hold zero "
            "bytes and name no files; save it as UTF-8 or ASCII; nothing written\n");
  EXPECT_EQ(dir_.read("data/!flist"), utf16);
  EXPECT_EQ(names_in(dir_ / "data"), std::vector<std::string>{"!flist"});
}

// Names the packer or songlib check would take for C code are changed, and the change told;
// the library then packs without a warning and passes the strict check.
TEST_F(ImportCommitTest, NamesThatLookLikeCodeAreChanged) {
  dir_.write("tunes.txt", "PROGMEM:d=4,o=5,b=125:c\n/*x:d=4,o=5,b=125:d\n{a}:d=4,o=5,b=125:e\n");
  RunResult result = import({"tunes.txt"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(contains(result.err,
                       "songlib: tunes.txt:1: warning: the name \"PROGMEM\" holds what the "
                       "packer and songlib check take for C code: written as \"Progmem\"\n"))
      << result.err;
  EXPECT_TRUE(contains(result.err, "written as \"/x\"\n")) << result.err;
  EXPECT_TRUE(contains(result.err, "written as \"(a)\"\n")) << result.err;
  RunResult packed = run_tool(SONGLIB_BINARY, dir_.path(), {{"pack"}, nullptr, ""});
  EXPECT_EQ(packed.exit_status, 0);
  EXPECT_EQ(packed.err, "");
  RunResult checked = run_tool(SONGLIB_BINARY, dir_.path(), {{"check", "--strict"}, nullptr, ""});
  EXPECT_EQ(checked.exit_status, 0) << checked.out << checked.err;
}

// The import writes no list or header over one of its inputs.
TEST_F(ImportCommitTest, NoOutputOverAnInput) {
  dir_.write("data/!flist", "");
  dir_.write("data/tune.h", "tune:d=4,o=5,b=125:c\n");  // a collection named as a header
  RunResult result = import({"--replace", "data/tune.h"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(contains(result.err,
                       "songlib: data/tune.h: the header would overwrite the input data/tune.h; "
                       "nothing written\n"))
      << result.err;
  EXPECT_EQ(dir_.read("data/tune.h"), "tune:d=4,o=5,b=125:c\n");
}

// export, render and the commands that write to standard output refuse to write over the
// library they read, by any name.
TEST_F(ImportCommitTest, NoCommandWritesOverTheLibraryItReads) {
  dir_.write("data/a.h", song_source("a:d=4,o=5,b=125:c,d"));
  dir_.write("data/!flist", "a.h\n");
  ASSERT_EQ(run_tool(SONGPACK_BINARY, dir_.path()).exit_status, 0);
  const std::string library = dir_.read("songlib.dat");
  ASSERT_EQ(symlink("songlib.dat", (dir_ / "link.wav").c_str()), 0);
  ASSERT_EQ(link((dir_ / "songlib.dat").c_str(), (dir_ / "hard.mid").c_str()), 0);
  struct Case {
    std::string command;  // run by sh in the folder
    std::string said;
  } cases[] = {
      {"export 0 -o songlib.dat",
       "songlib.dat: the MIDI file would overwrite the library songlib.dat"},
      {"export 0 -o hard.mid", "hard.mid: the MIDI file would overwrite the library songlib.dat"},
      {"export 0 songlib.dat -o ./data/../songlib.dat",
       "./data/../songlib.dat: the MIDI file would overwrite the library songlib.dat"},
      {"render 0 --notes -o songlib.dat",
       "songlib.dat: the note listing would overwrite the library songlib.dat"},
      {"render 0 -o link.wav", "link.wav: the WAV would overwrite the library songlib.dat"},
      {"render 0 -o - >>songlib.dat",
       "standard output: the WAV would overwrite the library songlib.dat"},
      {"export 0 -o - >>songlib.dat",
       "standard output: the MIDI file would overwrite the library songlib.dat"},
      {"header >>songlib.dat",
       "standard output: the header would overwrite the library songlib.dat"},
      {"cat 0 >>songlib.dat",
       "standard output: the song's text would overwrite the library songlib.dat"},
  };
  for (const Case& c : cases) {
    RunResult result =
        run_tool("/bin/sh", dir_.path(),
                 {{"-c", std::string("exec ") + SONGLIB_BINARY + " " + c.command}, nullptr, ""});
    EXPECT_EQ(result.exit_status, 1) << c.command;
    EXPECT_EQ(result.err, "songlib: " + c.said + "; nothing written\n") << c.command;
    EXPECT_EQ(dir_.read("songlib.dat"), library) << c.command;
  }
  // Elsewhere, and to /dev/null, they write.
  for (const char* command : {"export 0 -o a.mid", "render 0 -o /dev/null", "header >/dev/null"}) {
    RunResult result =
        run_tool("/bin/sh", dir_.path(),
                 {{"-c", std::string("exec ") + SONGLIB_BINARY + " " + command}, nullptr, ""});
    EXPECT_EQ(result.exit_status, 0) << command << result.err;
  }
}

// In a child before exec: a mount namespace of its own, in which /proc is an empty folder,
// so that the tool cannot link an unnamed file into place and names every private file for
// its whole life, as on FAT. Ends the child with 125 when that cannot be done.
void hide_proc() {
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
    _exit(125);
  }
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
}

// Where files cannot be unnamed, each private file has a name for the whole run: a signal
// before the commit removes every one of them, however many songs there are; and the
// commit puts the headers where nothing stands there too.
TEST_F(ImportCommitTest, WithoutUnnamedFilesASignalLeavesNoPrivateFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace without /proc";
#ifdef SONGPACK_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime reads its options and threads from /proc, which the "
                  "test hides";
#endif
  if (!have_strace()) GTEST_SKIP() << "strace is not installed";
  constexpr int SONGS = 40;
  dir_.write("tunes.txt", collection("tune", SONGS));
  // The sync comes once every private file is written, each under its name.
  RunResult result = run_tool("/usr/bin/strace", dir_.path(),
                              {{"-o", trace_ / "trace.txt", "-e", "trace=syncfs,openat", "-e",
                                "inject=syncfs:signal=TERM", SONGLIB_BINARY, "import", "tunes.txt"},
                               hide_proc,
                               ""});
  if (result.exit_status == 125) GTEST_SKIP() << "cannot make a mount namespace here";
  const std::string trace = trace_.read("trace.txt");
  ASSERT_TRUE(contains(trace, "killed by SIGTERM")) << result.err << trace;
  ASSERT_TRUE(contains(trace, "data/tune39.h.songpack-")) << "the files were unnamed";
  EXPECT_EQ(names_in(dir_ / "data"), std::vector<std::string>{});
  // Then an import commits as ever, and a second one takes the next free names.
  for (int round = 1; round <= 2; ++round) {
    result = run_tool(SONGLIB_BINARY, dir_.path(), {{"import", "tunes.txt"}, hide_proc, ""});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(list().size(), round * static_cast<size_t>(SONGS));
    EXPECT_EQ(names_in(dir_ / "data").size(), round * SONGS + 1u);
  }
  EXPECT_EQ(list().back(), "tune39-2.h");
}

}  // namespace
}  // namespace songpack
