// End-to-end: the hints a first run gives about slips in the song list (an empty line, a
// name in another case or with blanks after it, an empty list, a list saved as !flist.txt,
// no data folder), from songpack and from songlib pack alike, and that they change nothing
// but standard error.
#include <gtest/gtest.h>

#include <optional>

#include "support/e2e_support.h"

namespace songpack {
namespace {

struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path, contents
  /// What standard error holds after "PROGRAM: ", line by line; DIR is the working folder.
  std::vector<std::string> said;
  int exit_status;
  /// Where a Windows build says or does otherwise, since its names ignore case and it drops
  /// the blanks at the end of a name.
  std::optional<std::vector<std::string>> said_on_windows = std::nullopt;
  std::optional<int> exit_status_on_windows = std::nullopt;
};

const std::string TUNE = song_source("tune");

const Case CASES[] = {
    {"a blank last line",
     {{"data/a.h", TUNE}, {"data/!flist", "a.h\n\n"}},
     {"data/!flist:2: warning: line 2 of data/!flist is empty: packed as an empty song"},
     1},
    {"a name in another case",
     {{"data/morning.h", TUNE}, {"data/!flist", "Morning.H\n"}},
     {"data/Morning.H: cannot open: No such file or directory; packed as an empty song",
      "data/!flist:1: warning: did you mean data/morning.h? the case of a name counts on this "
      "system"},
     1,
     std::vector<std::string>{},
     0},
    {"a folder in another case",
     {{"data/Sub/tune.h", TUNE}, {"data/!flist", "sub\\tune.h\n"}},
     {"data/sub/tune.h: cannot open: No such file or directory; packed as an empty song",
      "data/!flist:1: warning: did you mean data/Sub/tune.h? the case of a name counts on this "
      "system"},
     1,
     std::vector<std::string>{},
     0},
    {"a blank after the name",
     {{"data/morning.h", TUNE}, {"data/!flist", "morning.h \n"}},
     {"data/morning.h : cannot open: No such file or directory; packed as an empty song",
      "data/!flist:1: warning: the line ends in a blank, which is part of the name; "
      "data/morning.h, without it, is there"},
     1,
     std::vector<std::string>{"data/!flist:1: warning: the line ends in a blank, which is part "
                              "of the file's and the slot's name; data/morning.h, without it, "
                              "is there"},
     0},
    {"blanks and tabs after a name in another case",
     {{"data/morning.h", TUNE}, {"data/!flist", "Morning.h \t\r\n"}},
     {"data/Morning.h \\x09: cannot open: No such file or directory; packed as an empty song",
      "data/!flist:1: warning: the line ends in 2 blanks and tabs, which are part of the name; "
      "without them, did you mean data/morning.h?"},
     1,
     std::vector<std::string>{
         "data/Morning.h \\x09: cannot open: Invalid argument; packed as an empty song",
         "data/!flist:1: warning: the line ends in 2 blanks and tabs, which are part of the "
         "name; without them, did you mean data/morning.h?"}},
    {"blanks after a name that is not there",
     {{"data/!flist", "gone.h  \n"}},
     {"data/gone.h  : cannot open: No such file or directory; packed as an empty song",
      "data/!flist:1: warning: the line ends in 2 blanks, which are part of the name; "
      "data/gone.h, without them, is not there either"},
     1},
    {"a list that names itself",
     {{"data/a.h", TUNE}, {"data/!flist", "!flist\r\na.h\r\n"}},
     {"data/!flist: no line contains \"PROGMEM\"; packed as an empty song",
      "data/!flist:1: warning: the line names the song list itself, data/!flist, which is no "
      "song source (a list made with ls in its own folder names itself); remove the line"},
     1},
    {"an empty list",
     {{"data/!flist", ""}},
     {"data/!flist: warning: the list is empty, so the library holds no song"},
     0},
    {"the list saved as !flist.txt",
     {{"data/a.h", TUNE}, {"data/!flist.txt", "a.h\n"}},
     {"data/!flist: cannot open: No such file or directory",
      "note: looked in DIR/data, which holds !flist.txt but no !flist: rename it to !flist "
      "(Notepad adds .txt when it saves, and Explorer hides it)"},
     1},
    {"the list in another case and a copy",
     {{"data/!FList", "a.h\n"}, {"data/!flist.bak", "a.h\n"}},
     {"data/!flist: cannot open: No such file or directory",
      "note: looked in DIR/data, which holds !FList and !flist.bak but no !flist: rename one to "
      "!flist"},
     1,
     // Found whatever its case; the song it names is not there.
     std::vector<std::string>{
         "data/a.h: cannot open: No such file or directory; packed as an empty song"}},
    {"no data folder",
     {{"songs/!flist", "a.h\n"}},
     {"data/!flist: cannot open: No such file or directory",
      "note: DIR holds no folder data, where the song list !flist belongs"},
     1},
};

// `said` as standard error holds it: each line with the tool's prefix and DIR made the
// working folder as the tool shows it.
std::string expected_error(const std::vector<std::string>& said, const std::string& program,
                           const std::string& dir) {
  std::string err;
  for (std::string line : said) {
    for (size_t at; (at = line.find("DIR")) != std::string::npos;) {
      const bool data = line.compare(at, 8, "DIR/data") == 0;
      line.replace(at, data ? 8 : 3, shown_path(data ? dir + "/data" : dir));
    }
    err += program + ": " + line + "\n";
  }
  return err;
}

std::vector<std::string> said_here(const Case& c) {
#ifdef SONGPACK_UNDER_WINE
  if (c.said_on_windows) {
    // Under Wine a missing file in another case may be found; what Windows says instead.
    return *c.said_on_windows;
  }
#endif
  return c.said;
}

int exit_status_here(const Case& c) {
#ifdef SONGPACK_UNDER_WINE
  if (c.exit_status_on_windows) return *c.exit_status_on_windows;
#endif
  return c.exit_status;
}

TEST(ListHintsTest, SongpackAndPackSayWhatTheListProbablyMeant) {
  for (const Case& c : CASES) {
    for (const std::string program : {"songpack", "songlib"}) {
      TempDir dir;
      for (const auto& [path, contents] : c.files) dir.write(path, contents);
      const bool songpack = program == "songpack";
      RunOptions options;
      if (!songpack) options.args = {"pack"};
      RunResult result = run_tool(songpack ? SONGPACK_BINARY : SONGLIB_BINARY, dir.path(), options);
      EXPECT_EQ(result.err, expected_error(said_here(c), program, dir.path()))
          << c.name << ", " << program;
      EXPECT_EQ(result.exit_status, exit_status_here(c)) << c.name << ", " << program;
    }
  }
}

TEST(ListHintsTest, HintsChangeNeitherTheLibraryNorStandardOutput) {
  // A song, a name with a blank after it and an empty line: the two are packed empty, in
  // their own slots, and each list line is printed as it stands.
  TempDir dir;
  dir.write("data/a.h", TUNE);
  dir.write("data/b.h", TUNE);
  dir.write("data/!flist", "a.h\nB.h \n\n");
  RunResult result = run_tool(SONGPACK_BINARY, dir.path());
  const std::string lines = "a.h\r\nB.h \r\n\r\n";
  EXPECT_EQ(result.out, lines + lines + "Songs are are packed to songlib.dat\r\n");
  EXPECT_EQ(result.exit_status, 1);
  std::string expected(1536, '\0');
  expected.replace(0, 16, std::string("a.h\0\0\0\0\0\0\0\0\0\x00\x06\x05\x00", 16));
  expected.replace(16, 16, std::string("b.h \0\0\0\0\0\0\0\0\x05\x06\x01\x00", 16));
  expected.replace(32, 16, std::string("\0\0\0\0\0\0\0\0\0\0\0\0\x06\x06\x01\x00", 16));
  expected += std::string("tune\0\0\0", 7);
#ifdef SONGPACK_UNDER_WINE
  // Windows drops the blank and opens b.h.
  expected.replace(30, 2, std::string("\x05\x00", 2));
  expected.replace(44, 2, std::string("\x0a\x06", 2));
  expected.insert(1536 + 5, "tune");
#endif
  EXPECT_EQ(dir.read("songlib.dat"), expected);
}

}  // namespace
}  // namespace songpack
