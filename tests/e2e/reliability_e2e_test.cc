// End-to-end: what songpack guarantees when things go wrong around it: concurrent runs,
// planted links, links and hard links to the library, its permissions, hostile files, the
// end of memory, and the order in which the library is synced and put in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/e2e_support.h"

namespace songpack {
namespace {

namespace fs = std::filesystem;

const std::string CLOSING = "Songs are are packed to songlib.dat\r\n";

class ReliabilityTest : public ::testing::Test {
 protected:
  RunResult run(const RunOptions& options = {}) {
    return run_tool(SONGPACK_BINARY, dir_.path(), options);
  }
  // One song, and the library it packs into.
  std::string one_song() {
    dir_.write("data/a.h", song_source("tune"));
    dir_.write("data/!flist", "a.h\n");
    return std::string(1536, '\0')
               .replace(0, 16, std::string("a.h\0\0\0\0\0\0\0\0\0\0\x06\x05\0", 16)) +
           std::string("tune\0", 5);
  }
  TempDir dir_;
};

TEST_F(ReliabilityTest, ConcurrentRunsEachWriteAWholeLibrary) {
  std::string lines;
  for (int i = 0; i < 20; ++i) {
    std::string name = "s" + std::to_string(i) + ".h";
    dir_.write("data/" + name, song_source(std::string(3000, static_cast<char>('a' + i))));
    lines += name + "\n";
  }
  dir_.write("data/!flist", lines);
  ASSERT_EQ(run().exit_status, 0);
  const std::string expected = dir_.read("songlib.dat");
  for (int attempt = 0; attempt < 40; ++attempt) {
    RunResult first, second;
    std::thread other([&] { second = run(); });
    first = run();
    other.join();
    ASSERT_EQ(first.exit_status, 0) << first.err;
    ASSERT_EQ(second.exit_status, 0) << second.err;
    ASSERT_EQ(dir_.read("songlib.dat"), expected) << "attempt " << attempt;
    ASSERT_EQ(dir_.read("tmp.txt"), std::string(3000, 't'));
    ASSERT_EQ(dir_.list(), (std::vector<std::string>{"data", "songlib.dat", "tmp.txt"}));
  }
}

TEST_F(ReliabilityTest, ALinkPlantedAsTmpTxtIsNeverFollowed) {
  const std::string library = one_song();
  TempDir victim;
  victim.write("precious.txt", "precious");
  ASSERT_EQ(symlink((victim / "precious.txt").c_str(), (dir_ / "tmp.txt").c_str()), 0);
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(victim.read("precious.txt"), "precious");
  EXPECT_EQ(dir_.read("tmp.txt"), "tune");
  struct stat info;
  ASSERT_EQ(lstat((dir_ / "tmp.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));  // the link itself was replaced
  EXPECT_EQ(dir_.read("songlib.dat"), library);
}

// In a shared folder with the sticky bit, another user plants tmp.txt as a link to a file of
// the victim's. The victim's run must not write through it, and cannot replace it.
TEST_F(ReliabilityTest, ALinkPlantedByAnotherUserInASharedFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  const std::string library = one_song();
  passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  TempDir home;
  home.write("precious.txt", "precious");
  ASSERT_EQ(chown((home / "precious.txt").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  chmod(dir_.path().c_str(), 01777);
  // The planter is a third user: neither the victim nor the folder's owner.
  const uid_t planter = 4242;
  ASSERT_EQ(symlink((home / "precious.txt").c_str(), (dir_ / "tmp.txt").c_str()), 0);
  ASSERT_EQ(lchown((dir_ / "tmp.txt").c_str(), planter, planter), 0);
  TempDir bin;
  RunOptions options;
  options.in_child = become_nobody;
  RunResult result = run_tool(binary_for_nobody(bin, SONGPACK_BINARY), dir_.path(), options);
  ASSERT_NE(result.exit_status, 125) << "cannot drop to nobody";
  EXPECT_EQ(home.read("precious.txt"), "precious");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "songpack: tmp.txt: cannot replace: Operation not permitted\n");
  EXPECT_EQ(dir_.read("songlib.dat"), library);
  EXPECT_EQ(result.out, "a.h\r\na.h\r\n" + CLOSING);
  // A library link planted the same way is not followed either: the victim's file is kept.
  ASSERT_EQ(unlink((dir_ / "songlib.dat").c_str()), 0);
  ASSERT_EQ(symlink((home / "precious.txt").c_str(), (dir_ / "songlib.dat").c_str()), 0);
  ASSERT_EQ(lchown((dir_ / "songlib.dat").c_str(), planter, planter), 0);
  result = run_tool(binary_for_nobody(bin, SONGPACK_BINARY), dir_.path(), options);
  EXPECT_EQ(home.read("precious.txt"), "precious");
  EXPECT_EQ(result.exit_status, 1);
  const std::string refused =
      "songpack: songlib.dat: cannot create: a link that another user put in a shared folder, "
      "which is never followed\n";
  EXPECT_EQ(result.err, refused);
  // Root, whom the folder's sticky bit does not stop, is refused the same, before it writes.
  result = run_tool(SONGPACK_BINARY, dir_.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, refused);
  EXPECT_EQ(home.read("precious.txt"), "precious");
  struct stat link;
  ASSERT_EQ(lstat((dir_ / "songlib.dat").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

TEST_F(ReliabilityTest, NothingIsLeftBehindWhateverEndsTheRun) {
  // A long source keeps the run busy while the folder is looked at, and then killed.
  dir_.write("data/a.h", std::string(64 << 20, '/') + "\n" + song_source("tune"));
  dir_.write("data/!flist", "a.h\n");
  dir_.write("songlib.dat", "previous");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(open("/dev/null", O_RDWR), 0);
    if (chdir(dir_.path().c_str()) != 0) _exit(126);
    execl(SONGPACK_BINARY, SONGPACK_BINARY, nullptr);
    _exit(127);
  }
  close(out[1]);
  char first = 0;
  ASSERT_EQ(read(out[0], &first, 1), 1);  // the first list line: the run is under way
  kill(pid, SIGSTOP);
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"data", "songlib.dat"}));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"data", "songlib.dat"}));
  EXPECT_EQ(dir_.read("songlib.dat"), "previous");
}

// Standard output to a file is held and written in one go; an interrupt writes what is held
// before the run ends, as if it had been written at once.
TEST_F(ReliabilityTest, AnInterruptedRunToAFileStillShowsItsListLines) {
  dir_.write("data/a.h", std::string(64 << 20, '/') + "\n" + song_source("tune"));
  dir_.write("data/!flist", "a.h\n");
  const std::string out = dir_ / "out.txt";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open("/dev/null", O_RDWR), 0);
    if (chdir(dir_.path().c_str()) != 0) _exit(126);
    execl(SONGPACK_BINARY, SONGPACK_BINARY, nullptr);
    _exit(127);
  }
  // The run is under way once it reads the source; the list line is held by then.
  const std::string source = fs::canonical(dir_ / "data/a.h").string();
  bool reading = false;
  for (int i = 0; i < 2000 && !reading; ++i) {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      std::error_code unreadable;
      if (fs::read_symlink(fd.path(), unreadable).string() == source) reading = true;
    }
    if (!reading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!reading || !WIFSIGNALED(status)) GTEST_SKIP() << "the run ended before it was interrupted";
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  const std::string shown = dir_.read("out.txt");
  EXPECT_TRUE(shown == "a.h\r\n" || shown == "a.h\r\na.h\r\n") << shown;
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"data", "out.txt"}));
}

TEST_F(ReliabilityTest, ATextOverTheLimitIsMeasuredNotWritten) {
  // A sparse source of 256 MiB after its marker line: written out, it would pass the file
  // size limit long before it is refused.
  dir_.write("data/big.h", "PROGMEM\n");
  ASSERT_EQ(truncate((dir_ / "data/big.h").c_str(), 256 << 20), 0);
  dir_.write("data/!flist", "big.h\n");
  RunOptions options;
  options.in_child = [] { limit_file_size(1 << 20); };
  RunResult result = run(options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "songpack: data/!flist: line 1 \"big.h\": song text of 268435448 bytes is too long "
            "for a library (at most 65534 bytes)\n"
            "songpack: songlib.dat left as it was\n");
}

TEST_F(ReliabilityTest, FifosAndDevicesAreRefusedNotWaitedOn) {
  struct Case {
    const char* name;
    std::function<void(TempDir&)> setup;
    int status;
    std::string err;
  } cases[] = {
      {"a FIFO as a source",
       [](TempDir& d) {
         fs::create_directories(d / "data");
         mkfifo((d / "data/a.h").c_str(), 0644);
         d.write("data/!flist", "a.h\n");
       },
       1, "songpack: data/a.h: cannot open: not a regular file; packed as an empty song\n"},
      {"a device as a source",
       [](TempDir& d) {
         fs::create_directories(d / "data");
         symlink("/dev/zero", (d / "data/zero.h").c_str());
         d.write("data/!flist", "zero.h\n");
       },
       1, "songpack: data/zero.h: cannot open: not a regular file; packed as an empty song\n"},
      {"a FIFO as the list",
       [](TempDir& d) {
         fs::create_directories(d / "data");
         mkfifo((d / "data/!flist").c_str(), 0644);
       },
       1, "songpack: data/!flist: cannot open: not a regular file\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.setup(dir);
    RunOptions options;
    options.in_child = [] { alarm(20); };  // a hang ends as SIGALRM
    RunResult result = run_tool(SONGPACK_BINARY, dir.path(), options);
    EXPECT_EQ(result.signal, 0) << c.name;
    EXPECT_EQ(result.exit_status, c.status) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
  }
}

TEST_F(ReliabilityTest, TheEndOfMemoryIsReportedAndCleanedUp) {
#ifdef SONGPACK_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit here";
#endif
  const std::string library = one_song();
  for (rlim_t kib = 1500; kib <= 8000; kib += kib < 4500 ? 50 : 250) {
    dir_.write("songlib.dat", "previous");
    RunOptions options;
    options.in_child = [kib] {
      rlimit limit = {kib * 1024, kib * 1024};
      setrlimit(RLIMIT_AS, &limit);
    };
    RunResult result = run(options);
    EXPECT_EQ(result.signal, 0) << kib << " KiB";
    // 127: the loader could not map the C library, before songpack ran at all.
    EXPECT_TRUE(result.exit_status == 0 || result.exit_status == 1 || result.exit_status == 127)
        << kib << " KiB: " << result.exit_status;
    if (result.exit_status == 1) {
      EXPECT_EQ(result.err, "songpack: out of memory\n") << kib << " KiB";
    }
    EXPECT_EQ(dir_.read("songlib.dat"), result.exit_status == 0 ? library : "previous")
        << kib << " KiB";
    std::vector<std::string> left = dir_.list_except("tmp.txt");
    EXPECT_EQ(left, (std::vector<std::string>{"data", "songlib.dat"})) << kib << " KiB";
  }
}

TEST_F(ReliabilityTest, AListLineLongerThanAPathIsShownWholeButNamedShort) {
  const std::string line(10 << 20, 'n');
  dir_.write("data/!flist", line + "\n");
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, line + "\r\n" + line + "\r\n" + CLOSING);
  EXPECT_EQ(result.err, "songpack: data/" + std::string(64, 'n') +
                            "... (10485760 bytes): cannot open: File name too long; packed as "
                            "an empty song\n");
}

TEST_F(ReliabilityTest, TheOldFilesModeAndOwnerCarryOver) {
  one_song();
  dir_.write("songlib.dat", "previous");
  chmod((dir_ / "songlib.dat").c_str(), 0600);
  RunOptions options;
  options.in_child = [] { umask(022); };
  ASSERT_EQ(run(options).exit_status, 0);
  struct stat info;
  ASSERT_EQ(stat((dir_ / "songlib.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  if (geteuid() == 0) {
    passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    chown((dir_ / "songlib.dat").c_str(), nobody->pw_uid, nobody->pw_gid);
    chmod((dir_ / "songlib.dat").c_str(), 0640);
    ASSERT_EQ(run(options).exit_status, 0);
    ASSERT_EQ(stat((dir_ / "songlib.dat").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(info.st_uid, nobody->pw_uid);
    EXPECT_EQ(info.st_gid, nobody->pw_gid);
  }
}

TEST_F(ReliabilityTest, ASymlinkedLibraryHasItsTargetReplaced) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, where it points
    std::string target;
  } cases[] = {
      {"a relative link", {{"songlib.dat", "card/lib.dat"}}, "card/lib.dat"},
      {"a chain of links", {{"songlib.dat", "hop"}, {"hop", "card/lib.dat"}}, "card/lib.dat"},
      {"a link to a file yet to be", {{"songlib.dat", "card/new.dat"}}, "card/new.dat"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("data/a.h", song_source("tune"));
    dir.write("data/!flist", "a.h\n");
    dir.write("card/lib.dat", "old library on the card");
    for (const auto& [link, to] : c.links) symlink(to.c_str(), (dir / link).c_str());
    RunResult result = run_tool(SONGPACK_BINARY, dir.path());
    EXPECT_EQ(result.exit_status, 0) << c.name << result.err;
    struct stat info;
    ASSERT_EQ(lstat((dir / "songlib.dat").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.name;
    EXPECT_EQ(dir.read(c.target).substr(1536), std::string("tune\0", 5)) << c.name;
    EXPECT_EQ(fs::directory_iterator(dir / "card") != fs::directory_iterator(), true);
    for (const auto& entry : fs::directory_iterator(dir / "card")) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "lib.dat" || name == "new.dat") << c.name << ": " << name;
    }
  }
}

TEST_F(ReliabilityTest, AHardLinkedLibraryIsReplacedWithAWarning) {
  one_song();
  dir_.write("songlib.dat", "previous");
  ASSERT_EQ(link((dir_ / "songlib.dat").c_str(), (dir_ / "other.dat").c_str()), 0);
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err,
            "songpack: songlib.dat: warning: has 2 hard links; the new file replaces this name "
            "only, the others keep the old one\n");
  EXPECT_EQ(dir_.read("other.dat"), "previous");
  EXPECT_EQ(dir_.read("songlib.dat").substr(1536), std::string("tune\0", 5));
}

TEST_F(ReliabilityTest, TheLibraryIsSyncedBeforeItReplacesTheOldOneAndTheFolderAfter) {
  if (system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  one_song();
  std::string trace = dir_ / "trace.txt";
  RunOptions options{
      {"-o", trace, "-e", "trace=fsync,fdatasync,rename,renameat,renameat2,linkat,openat",
       SONGPACK_BINARY},
      // LeakSanitizer cannot work under ptrace.
      [] { setenv("ASAN_OPTIONS", "detect_leaks=0", 1); },
      ""};
  RunResult result = run_tool("/usr/bin/strace", dir_.path(), options);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::ifstream in(trace);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) {
    if (line.find("fsync(") == 0 || line.find("rename") == 0 || line.find("linkat(") == 0 ||
        // A folder opened to be synced; one opened to be listed, for leftovers, opens it
        // without waiting.
        (line.find("openat(") == 0 && line.find("O_DIRECTORY") != std::string::npos &&
         line.find("O_NONBLOCK") == std::string::npos)) {
      calls.push_back(line);
    }
  }
  // The library: synced, linked and renamed into place, then its folder synced. The scratch
  // file is put in place without a sync.
  std::vector<std::string> kinds;
  for (const std::string& call : calls) {
    bool library = call.find("songlib.dat") != std::string::npos;
    bool scratch = call.find("tmp.txt") != std::string::npos;
    kinds.push_back(call.substr(0, call.find('(')) + (library ? " library" : "") +
                    (scratch ? " scratch" : ""));
  }
  std::vector<std::string> want = {"fsync", "linkat library", "rename library", "openat",
                                   "fsync", "linkat scratch", "rename scratch"};
  EXPECT_EQ(kinds, want) << [&] {
    std::string all;
    for (const std::string& call : calls) all += call + "\n";
    return all;
  }();
}

}  // namespace
}  // namespace songpack
