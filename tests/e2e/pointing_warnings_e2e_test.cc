// End-to-end: the messages that point a newcomer to the way out, from songpack and from
// songlib pack alike: an indented header with an include guard, which the marker-line rule
// packs with its blanks and its #endif, and a list made with ls, which names itself. They go
// to standard error alone: the library, standard output and the exit status are as without
// them. And songpack started in the folder the Windows .zip puts it in, bin, names the
// examples that came with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/e2e_support.h"

namespace songpack {
namespace {

const std::string CLOSING = "Songs are are packed to songlib.dat\r\n";
const std::string C_STRINGS =
    "songlib pack --c-strings, which reads such headers as a compiler does";

// A header as C code is written: indented, behind an include guard.
const std::string GUARDED =
    "#ifndef BELLS_H\n"
    "#define BELLS_H\n"
    "\n"
    "#include <avr/pgmspace.h>\n"
    "\n"
    "const char bells[] PROGMEM =\n"
    "    \"bells:d=4,o=5,b=125:\"\n"
    "    \"e,e,2e,\"\n"
    "    \"e,e,2e\";\n"
    "\n"
    "#endif\n";

struct Tool {
  const char* program;
  const char* binary;
  std::vector<std::string> args;
};

const Tool TOOLS[] = {{"songpack", SONGPACK_BINARY, {}}, {"songlib", SONGLIB_BINARY, {"pack"}}};

TEST(PointingWarningsTest, AnIndentedGuardedHeaderIsNamedWithTheWayOut) {
  for (const Tool& tool : TOOLS) {
    TempDir dir;
    dir.write("data/bells.h", GUARDED);
    dir.write("data/!flist", "bells.h\n");
    RunOptions options;
    options.args = tool.args;
    RunResult result = run_tool(tool.binary, dir.path(), options);
    const std::string program = tool.program;
    EXPECT_EQ(result.err,
              program +
                  ": data/bells.h:7: warning: the song's 3 lines are indented, so its text "
                  "starts with 4 blanks and has blanks again wherever two of its lines join, "
                  "and some players stop at the first blank; write the lines without "
                  "indentation, or pack with " +
                  C_STRINGS + "\n" + program +
                  ": data/bells.h:11: warning: the source goes on after the song, whose "
                  "statement ends on line 9; everything after it, from #endif on, is packed "
                  "into its text too; end the file with the song's statement, or pack with " +
                  C_STRINGS + "\n" + program +
                  ": warning: 1 of 1 songs may not be what you meant\n");
    // Packed by the rule, blanks and #endif too, and said nowhere else.
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, program == "songpack" ? "bells.h\r\nbells.h\r\n" + CLOSING : "");
    const std::string text = "    bells:d=4,o=5,b=125:    e,e,2e,    e,e,2e#endif";
    EXPECT_EQ(dir.read("songlib.dat").substr(1536), text + '\0') << program;
  }
}

TEST(PointingWarningsTest, TheReadingOfCPacksTheSameHeaderCleanly) {
  TempDir dir;
  dir.write("data/bells.h", GUARDED);
  dir.write("data/!flist", "bells.h\n");
  RunResult result = run_tool(SONGLIB_BINARY, dir.path(), {{"pack", "--c-strings"}, nullptr, ""});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.read("songlib.dat").substr(1536),
            std::string("bells:d=4,o=5,b=125:e,e,2e,e,e,2e") + '\0');
  // And a strict build fails on the warnings until it is read so.
  RunResult strict = run_tool(SONGLIB_BINARY, dir.path(), {{"pack", "--strict"}, nullptr, ""});
  EXPECT_EQ(strict.exit_status, 1);
  EXPECT_NE(strict.err.find("data/bells.h:7: warning: the song's 3 lines are indented"),
            std::string::npos)
      << strict.err;
}

// `ls > '!flist'` in the list's folder: the shell makes the list before ls reads the folder.
TEST(PointingWarningsTest, AListMadeWithLsIsToldThatItNamesItself) {
  for (const Tool& tool : TOOLS) {
    TempDir dir;
    dir.write("data/a.h", song_source("a:d=4,o=5,b=125:c"));
    dir.write("data/b.h", song_source("b:d=4,o=5,b=125:d"));
    const std::string command = "cd '" + dir.path() + "/data' && LC_ALL=C ls > '!flist'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(dir.read("data/!flist"), "!flist\na.h\nb.h\n");
    RunOptions options;
    options.args = tool.args;
    RunResult result = run_tool(tool.binary, dir.path(), options);
    const std::string program = tool.program;
    EXPECT_EQ(result.err,
              program + ": data/!flist: no line contains \"PROGMEM\"; packed as an empty song\n" +
                  program +
                  ": data/!flist:1: warning: the line names the song list itself, "
                  "data/!flist, which is no song source (a list made with ls in its own "
                  "folder names itself); remove the line\n");
    // As the list says: its first song is empty, and that fails the run as before.
    EXPECT_EQ(result.exit_status, 1);
    const std::string library = dir.read("songlib.dat");
    EXPECT_EQ(library.substr(0, 7), std::string("!flist\0", 7));
    EXPECT_EQ(library.substr(1536), std::string("\0a:d=4,o=5,b=125:c\0b:d=4,o=5,b=125:d\0", 37));
  }
}

// A double-click starts a program in its own folder: for bin\songpack.exe of the unpacked
// .zip, that is bin, beside which the examples stand.
TEST(PointingWarningsTest, StartedWhereTheZipPutsItSongpackNamesTheExamples) {
  namespace fs = std::filesystem;
  TempDir unpacked;
  const std::string program = fs::path(SONGPACK_BINARY).filename().string();
  fs::create_directories(unpacked / "bin");
  fs::copy_file(SONGPACK_BINARY, unpacked / ("bin/" + program));
  copy_tree(EXAMPLES_DIR "/classics/data", unpacked / "examples/classics/data");
  RunResult result = run_tool(unpacked / ("bin/" + program), unpacked / "bin");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "songpack: data/!flist: cannot open: No such file or directory\n"
            "songpack: note: " +
                shown_path(unpacked / "bin") +
                " holds no folder data, where the song list !flist belongs\n"
                "songpack: note: the examples that came with songpack are in " +
                shown_path(unpacked / "examples/classics") + ": copy " + program +
                " there, beside their data folder, and start it there\n");
  // As the note says.
  fs::copy_file(SONGPACK_BINARY, unpacked / ("examples/classics/" + program));
  RunResult there =
      run_tool(unpacked / ("examples/classics/" + program), unpacked / "examples/classics");
  EXPECT_EQ(there.exit_status, 0) << there.err;
  EXPECT_TRUE(unpacked.exists("examples/classics/songlib.dat"));
  // Started elsewhere, it says nothing of them: the folder it runs in is the user's.
  TempDir elsewhere;
  RunResult other = run_tool(unpacked / ("bin/" + program), elsewhere.path());
  EXPECT_EQ(other.err.find("came with"), std::string::npos) << other.err;
}

}  // namespace
}  // namespace songpack
