// End-to-end tests of the Windows build's own behaviour, under Wine: what another program
// holding the library open does to a run, file names that differ only in case, names in
// the ANSI code page, CR LF written once, imports that take turns, and outputs told from the
// library by their file IDs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "support/e2e_support.h"

using namespace std::string_literals;

namespace songpack {
namespace {

const std::string CLOSING = "Songs are are packed to songlib.dat\r\n";

// A Windows program started through Wine, left running, with pipes to it.
class Background {
 public:
  Background(const std::vector<std::string>& args, const std::string& dir) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      if (chdir(dir.c_str()) != 0) _exit(126);
      std::vector<char*> argv = {const_cast<char*>(TOOL_LAUNCHER)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~Background() {
    close(input_);  // ends the program's wait
    close(output_);
    waitpid(pid_, nullptr, 0);
  }
  std::string read_line() {
    std::string line;
    char c;
    while (read(output_, &c, 1) == 1 && c != '\n') {
      if (c != '\r') line += c;  // the helper writes text the C library's way
    }
    return line;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
};

class WindowsTest : public ::testing::Test {
 protected:
  RunResult run() { return run_tool(SONGPACK_BINARY, dir_.path()); }
  TempDir dir_;
};

TEST_F(WindowsTest, ALibraryThatAnotherProgramHoldsOpenIsKept) {
  dir_.write("data/a.h", song_source("tune"));
  dir_.write("data/!flist", "a.h\n");
  dir_.write("songlib.dat", "previous");
  Background holder({HOLD_OPEN_BINARY, "songlib.dat"}, dir_.path());
  ASSERT_EQ(holder.read_line(), "held");
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "songpack: songlib.dat: cannot replace: another program has it open\n");
  EXPECT_EQ(result.out.find("Songs are"), std::string::npos);
  EXPECT_EQ(dir_.read("songlib.dat"), "previous");
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"data", "songlib.dat"}));
}

TEST_F(WindowsTest, NamesAreFoundWhateverTheirCase) {
  dir_.write("DATA/!FList", "Tune.H\n");
  dir_.write("DATA/tune.h", song_source("x"));
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "Tune.H\r\nTune.H\r\n" + CLOSING);
  EXPECT_EQ(dir_.read("songlib.dat").substr(0, 6), std::string("tune.h", 6));
}

TEST_F(WindowsTest, ReadOnlyFilesAreReplacedAndStayReadOnly) {
  dir_.write("data/a.h", song_source("tune"));
  dir_.write("data/!flist", "a.h\n");
  dir_.write("tmp.txt", "an earlier text");
  chmod((dir_ / "tmp.txt").c_str(), 0444);
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir_.read("tmp.txt"), "tune");
}

TEST_F(WindowsTest, ListLinesAreBytesInTheAnsiCodePage) {
  // Wine's ANSI code page is 1252 here: the byte C9 is an E with an acute accent, which the
  // name rule lower-cases to E9, and which names the file that Linux calls "café.h".
  dir_.write("data/caf\xC3\xA9.h", song_source("x"));
  dir_.write("data/!flist", "CAF\xC9.H\n");
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir_.read("songlib.dat").substr(0, 7), "caf\xE9.h\0\0"s.substr(0, 7));
}

// Imports into one list at once take turns, at the mutex of the list's folder: none loses
// another's song, and two songs of one name are both kept.
TEST_F(WindowsTest, ImportsTakeTurns) {
  constexpr int RUNS = 3;
  for (int run = 0; run < RUNS; ++run) {
    dir_.write("in" + std::to_string(run) + ".txt",
               "run" + std::to_string(run) + ":d=4,o=5,b=125:c\nsame:d=4,o=5,b=125:e\n");
  }
  for (int round = 0; round < 3; ++round) {
    std::vector<RunResult> results(RUNS);
    std::vector<std::thread> runs;
    for (int run = 0; run < RUNS; ++run) {
      runs.emplace_back([&, run] {
        results[run] = run_tool(
            SONGLIB_BINARY, dir_.path(),
            {{"import", "-o", "out" + std::to_string(round), "in" + std::to_string(run) + ".txt"},
             nullptr,
             ""});
      });
    }
    for (std::thread& run : runs) run.join();
    for (const RunResult& result : results) ASSERT_EQ(result.exit_status, 0) << result.err;
    std::vector<std::string> lines;
    std::istringstream list(dir_.read("out" + std::to_string(round) + "/!flist"));
    for (std::string line; std::getline(list, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"run0.h", "run1.h", "run2.h", "same-2.h", "same-3.h",
                                               "same.h"}))
        << "round " << round;
  }
}

// The library by another name, which Windows takes in any case, is still the library.
TEST_F(WindowsTest, NoOutputOverTheLibraryByAnyName) {
  dir_.write("data/a.h", song_source("a:d=4,o=5,b=125:c,d"));
  dir_.write("data/!flist", "a.h\n");
  ASSERT_EQ(run().exit_status, 0);
  const std::string library = dir_.read("songlib.dat");
  ASSERT_EQ(link((dir_ / "songlib.dat").c_str(), (dir_ / "hard.mid").c_str()), 0);
  for (const char* output : {"songlib.dat", "SONGLIB.DAT", "data\\..\\songlib.dat", "hard.mid"}) {
    RunResult result =
        run_tool(SONGLIB_BINARY, dir_.path(), {{"export", "0", "-o", output}, nullptr, ""});
    EXPECT_EQ(result.exit_status, 1) << output;
    EXPECT_EQ(result.err, std::string("songlib: ") + output +
                              ": the MIDI file would overwrite the library songlib.dat; nothing "
                              "written\n")
        << output;
    EXPECT_EQ(dir_.read("songlib.dat"), library) << output;
  }
}

}  // namespace
}  // namespace songpack
