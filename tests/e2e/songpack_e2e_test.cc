// End-to-end: the built songpack on real files in a temporary working directory, with
// standard input from /dev/null.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "support/e2e_support.h"

namespace songpack {
namespace {

const std::string CLOSING = "Songs are are packed to songlib.dat\r\n";

struct Slot {
  std::string name;
  unsigned offset;
  unsigned length;
};

Slot slot(const std::string& library, size_t index) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(library.data()) + 16 * index;
  std::string name(reinterpret_cast<const char*>(bytes), 12);
  name.resize(name.find('\0'));
  return {name, static_cast<unsigned>(bytes[12] | (bytes[13] << 8)),
          static_cast<unsigned>(bytes[14] | (bytes[15] << 8))};
}

class SongpackTest : public ::testing::Test {
 protected:
  RunResult run(const RunOptions& options = {}) {
    return run_tool(SONGPACK_BINARY, dir_.path(), options);
  }
  void song(const std::string& name, const std::string& text) {
    dir_.write("data/" + name, song_source(text));
  }
  TempDir dir_;
};

TEST_F(SongpackTest, PacksTheExampleSongs) {
  copy_tree(EXAMPLES_DIR "/classics/data", dir_ / "data");
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::string lines = "morning.h\r\nlullaby.h\r\nMarch.h\r\nwaltz.h\r\nrondo_in_c.h\r\n";
  EXPECT_EQ(result.out, lines + lines + CLOSING);

  std::string library = dir_.read("songlib.dat");
  const std::string march =
      "march:d=8,o=5,b=125:d.,16d,d.,16d,4a,4p,f#.,16f#,f#.,16f#,4d6,4p,"
      "c#6,b,a,g,f#,e,2d";
  const std::string rondo =
      "rondo:d=8,o=5,b=125:c,e,g,c6,4g,4e,d,f,a,4d6,4p,"
      "c,e,g,c6,4g,4e,b4,d,g,2c";
  const char* names[] = {"morning.h", "lullaby.h", "march.h", "waltz.h", "rondo_in_c.h"};
  unsigned offset = 1536;
  for (size_t i = 0; i < 5; ++i) {
    Slot s = slot(library, i);
    EXPECT_EQ(s.name, std::string(names[i]).substr(0, 11));
    EXPECT_EQ(s.offset, offset);
    EXPECT_EQ(library[s.offset + s.length - 1], '\0');
    offset += s.length;
  }
  EXPECT_EQ(library.size(), offset);
  Slot third = slot(library, 2);
  EXPECT_EQ(library.substr(third.offset, third.length - 1), march);
  Slot last = slot(library, 4);
  EXPECT_EQ(library.substr(last.offset, last.length - 1), rondo);
  EXPECT_EQ(dir_.read("tmp.txt"), rondo);
  EXPECT_EQ(library.substr(16 * 5, 1536 - 16 * 5), std::string(1536 - 16 * 5, '\0'));
}

TEST_F(SongpackTest, TwoSongsByteForByteAndArgumentsIgnored) {
  song("a.h", "0123456789");
  song("B.H", "abcdefghijklmnopqrst");
  dir_.write("data/!flist", "a.h\nB.H");  // no line break at the end
  RunResult result = run({{"--help", "x"}, nullptr, ""});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "a.h\r\nB.H\r\na.h\r\nB.H\r\n" + CLOSING);
  std::string expected(1536, '\0');
  expected.replace(0, 16, std::string("a.h\0\0\0\0\0\0\0\0\0\x00\x06\x0b\x00", 16));
  expected.replace(16, 16, std::string("b.h\0\0\0\0\0\0\0\0\0\x0b\x06\x15\x00", 16));
  expected += std::string("0123456789\0abcdefghijklmnopqrst\0", 32);
  EXPECT_EQ(dir_.read("songlib.dat"), expected);
}

TEST_F(SongpackTest, EmptyListGivesEmptyDirectory) {
  dir_.write("data/!flist", "");
  dir_.write("songlib.dat", "an older library");
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, CLOSING);
  EXPECT_EQ(dir_.read("songlib.dat"), std::string(1536, '\0'));
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"data", "songlib.dat"}));
}

TEST_F(SongpackTest, MissingOrUnreadableListKeepsTheLibrary) {
  struct Case {
    const char* name;
    std::function<void(TempDir&)> setup;
    std::string message;  // DIR stands for the working folder
  } cases[] = {
      {"missing", [](TempDir& d) { d.write("data/x.h", ""); },
       "songpack: data/!flist: cannot open: No such file or directory\n"
       "songpack: note: looked in DIR/data, which holds no !flist\n"},
      {"a directory", [](TempDir& d) { d.write("data/!flist/x", ""); },
       "songpack: data/!flist: cannot open: Is a directory\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.setup(dir);
    dir.write("songlib.dat", "previous");
    RunResult result = run_tool(SONGPACK_BINARY, dir.path());
    std::string message = c.message;
    size_t at = message.find("DIR/data");
    if (at != std::string::npos) message.replace(at, 8, shown_path(dir / "data"));
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.err, message) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(dir.read("songlib.dat"), "previous") << c.name;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"data", "songlib.dat"})) << c.name;
  }
}

TEST_F(SongpackTest, BadSourcesArePackedEmptyInTheirSlots) {
  song("good.h", "tune");
  dir_.write("data/plain.h", "just text\n");
  dir_.write("data/sub/x.h", "");
  dir_.write("data/!flist", "missing.h\n\ngood.h\nplain.h\nsub\n");
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(
      result.err,
      "songpack: data/missing.h: cannot open: No such file or directory; packed as an "
      "empty song\n"
      "songpack: data/!flist:2: warning: line 2 of data/!flist is empty: packed as an empty song\n"
      "songpack: data/plain.h: no line contains \"PROGMEM\"; packed as an empty song\n"
      "songpack: data/sub: cannot open: Is a directory; packed as an empty song\n");
  std::string lines = "missing.h\r\n\r\ngood.h\r\nplain.h\r\nsub\r\n";
  EXPECT_EQ(result.out, lines + lines + CLOSING);
  std::string library = dir_.read("songlib.dat");
  EXPECT_EQ(library.size(), 1536u + 1 + 1 + 5 + 1 + 1);
  EXPECT_EQ(library.substr(1536), std::string("\0\0tune\0\0\0", 9));
  EXPECT_EQ(slot(library, 1).name, "");
  EXPECT_EQ(slot(library, 1).length, 1u);
  EXPECT_EQ(slot(library, 2).offset, 1538u);
  EXPECT_EQ(slot(library, 3).name, "plain.h");
}

TEST_F(SongpackTest, SourcesInSubfoldersWithEitherSeparator) {
  dir_.write("data/sub/one.h", song_source("1"));
  dir_.write("data/sub/two.h", song_source("22"));
  dir_.write("data/!flist", "sub\\one.h\r\nsub/two.h\r\n");
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::string library = dir_.read("songlib.dat");
  EXPECT_EQ(slot(library, 0).name, "sub\\one.h");
  EXPECT_EQ(library.substr(1536), std::string("1\0"
                                              "22\0",
                                              5));
}

TEST_F(SongpackTest, ListsBeyondTheLimitsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(TempDir&)> setup;
    std::string message;
  } cases[] = {
      {"97 songs",
       [](TempDir& d) {
         d.write("data/s.h", song_source("x"));
         std::string lines;
         for (int i = 0; i < 97; ++i) lines += "s.h\n";
         d.write("data/!flist", lines);
       },
       "songpack: data/!flist: 97 songs listed, but a library holds at most 96\n"},
      {"a text of 65535 bytes",
       [](TempDir& d) {
         d.write("data/big.h", song_source(std::string(65535, 'x')));
         d.write("data/!flist", "big.h\n");
       },
       "songpack: data/!flist: line 1 \"big.h\": song text of 65535 bytes is too long for a "
       "library (at most 65534 bytes)\n"},
      {"a text past offset 65535",
       [](TempDir& d) {
         d.write("data/a.h", song_source(std::string(40000, 'a')));
         d.write("data/!flist", "a.h\na.h\na.h\n");
       },
       "songpack: data/!flist: line 3 \"a.h\": song text would start at offset 81538, past the "
       "library's limit of 65535\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.setup(dir);
    dir.write("songlib.dat", "previous");
    RunResult result = run_tool(SONGPACK_BINARY, dir.path());
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.err, c.message + "songpack: songlib.dat left as it was\n") << c.name;
    EXPECT_EQ(result.out.find("Songs are"), std::string::npos) << c.name;
    EXPECT_EQ(dir.read("songlib.dat"), "previous") << c.name;
  }
}

TEST_F(SongpackTest, AListOfMoreLinesThanSlotsIsRefusedAtOnce) {
  // No source is opened, so none is said to be missing; the lines read are printed as ever.
  std::string lines, printed;
  for (int i = 0; i < 10000; ++i) {
    lines += "missing" + std::to_string(i) + ".h\n";
    printed += "missing" + std::to_string(i) + ".h\r\n";
  }
  dir_.write("data/!flist", lines);
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "songpack: data/!flist: 10000 songs listed, but a library holds at most 96\n"
            "songpack: songlib.dat left as it was\n");
  EXPECT_EQ(result.out, printed);
  EXPECT_FALSE(dir_.exists("songlib.dat"));
}

TEST_F(SongpackTest, FullDirectoryAndLargestText) {
  // The last of 96 songs starts at the highest offset there is.
  const size_t big = 65535 - 1536 - 1 - 94;
  dir_.write("data/big.h", song_source(std::string(big, 'x')));
  dir_.write("data/e.h", song_source(""));
  std::string lines = "big.h\n";
  for (int i = 0; i < 95; ++i) lines += "e.h\n";
  dir_.write("data/!flist", lines);
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::string library = dir_.read("songlib.dat");
  EXPECT_EQ(library.size(), 65536u);
  Slot last = slot(library, 95);
  EXPECT_EQ(last.name, "e.h");
  EXPECT_EQ(last.offset, 65535u);
  EXPECT_EQ(last.offset + last.length, library.size());
}

TEST_F(SongpackTest, ReadOnlyWorkingDirectory) {
  SKIP_UNDER_WINE("other users");
  song("a.h", "tune");
  dir_.write("data/!flist", "a.h\n");
  dir_.write("songlib.dat", "previous");
  chmod((dir_ / "data").c_str(), 0755);
  chmod(dir_.path().c_str(), 0555);
  TempDir bin;
  RunOptions options;
  options.in_child = become_nobody;
  RunResult result = run_tool(binary_for_nobody(bin, SONGPACK_BINARY), dir_.path(), options);
  chmod(dir_.path().c_str(), 0777);
  ASSERT_NE(result.exit_status, 125) << "cannot drop to nobody";
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "songpack: songlib.dat: cannot create: Permission denied\n");
  EXPECT_EQ(result.out.find("Songs are"), std::string::npos);
  EXPECT_EQ(dir_.read("songlib.dat"), "previous");
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"data", "songlib.dat"}));
}

TEST_F(SongpackTest, WritesPastTheFileSizeLimit) {
  SKIP_UNDER_WINE("file size limit");
  struct Case {
    const char* name;
    std::string text;
    int copies;
    std::string message;
  } cases[] = {
      {"library", std::string(1000, 'x'), 5,
       "songpack: songlib.dat: cannot write: File too large\n"},
      {"scratch file", std::string(5000, 'x'), 1,
       "songpack: tmp.txt: cannot write: File too large\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("data/s.h", song_source(c.text));
    std::string lines;
    for (int i = 0; i < c.copies; ++i) lines += "s.h\n";
    dir.write("data/!flist", lines);
    dir.write("songlib.dat", "previous");
    RunOptions options;
    options.in_child = [] { limit_file_size(3000); };
    RunResult result = run_tool(SONGPACK_BINARY, dir.path(), options);
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.err, c.message) << c.name;
    EXPECT_EQ(result.out.find("Songs are"), std::string::npos) << c.name;
    EXPECT_EQ(dir.read("songlib.dat"), "previous") << c.name;
    EXPECT_EQ(dir.list_except("tmp.txt"), (std::vector<std::string>{"data", "songlib.dat"}))
        << c.name;
  }
}

TEST_F(SongpackTest, ScratchFileThatIsADirectory) {
  song("a.h", "tune");
  dir_.write("data/!flist", "a.h\n");
  dir_.write("tmp.txt/inside", "");
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "songpack: tmp.txt: cannot create: Is a directory\n");
  EXPECT_FALSE(dir_.exists("songlib.dat"));
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"data", "tmp.txt"}));
}

TEST_F(SongpackTest, ScratchFileKeepsOnlyTheLastText) {
  song("a.h", "first");
  song("b.h", "2");
  dir_.write("data/!flist", "a.h\nb.h\n");
  dir_.write("tmp.txt", std::string(10000, 'o'));
  chmod((dir_ / "tmp.txt").c_str(), 0444);
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir_.read("tmp.txt"), "2");
}

TEST_F(SongpackTest, LibraryGetsUsualPermissions) {
  SKIP_UNDER_WINE("umask");
  song("a.h", "x");
  dir_.write("data/!flist", "a.h\n");
  RunOptions options;
  options.in_child = [] { umask(022); };
  EXPECT_EQ(run(options).exit_status, 0);
  struct stat info;
  ASSERT_EQ(stat((dir_ / "songlib.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(SongpackTest, FailedOutputIsReportedButTheLibraryIsWritten) {
  SKIP_UNDER_WINE("/dev/full");
  song("a.h", "tune");
  dir_.write("data/!flist", "a.h\n");
  RunOptions options;
  options.in_child = [] { dup2(open("/dev/full", O_WRONLY), 1); };
  RunResult result = run(options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "songpack: standard output: cannot write: No space left on device\n");
  EXPECT_EQ(dir_.read("songlib.dat").substr(1536), std::string("tune\0", 5));
}

TEST_F(SongpackTest, LineEndsDoNotChangeTheLibrary) {
  dir_.write("data/lf.h", "// x\nconst char s[] PROGMEM =\n  \"ab\"\n  \"cd\";\n");
  dir_.write("data/crlf.h", "// x\r\nconst char s[] PROGMEM =\r\n  \"ab\"\r\n  \"cd\";\r\n");
  dir_.write("data/!flist", "lf.h\r\ncrlf.h\r\n");
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir_.read("songlib.dat").substr(1536), std::string("  ab  cd\0  ab  cd\0", 18));
}

TEST_F(SongpackTest, WarningsChangeNothingButStandardError) {
  dir_.write("data/good.h",
             "// good\r\nconst char g[] PROGMEM =\r\n\"g:d=4,o=5,b=100:\"\r\n"
             "\"c,e\";\r\n");
  dir_.write("data/oneline.h", "const char s[] PROGMEM = \"s:d=4,o=5,b=100:c\";\n#endif\n");
  dir_.write("data/guard.h", "#ifndef G\n#define G\nconst char s[] PROGMEM =\n\"d,e\";\n#endif\n");
  dir_.write("data/!flist", "good.h\noneline.h\nmissing.h\nguard.h\n");
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 1);  // for the missing source only
  EXPECT_EQ(result.err,
            "songpack: data/oneline.h:1: warning: the line holding PROGMEM also holds quoted "
            "text, which is not packed; put the quoted text on the lines after the line holding "
            "PROGMEM, or pack with songlib pack --c-strings, which reads such headers as a "
            "compiler does\n"
            "songpack: data/missing.h: cannot open: No such file or directory; packed as an "
            "empty song\n"
            "songpack: data/guard.h:5: warning: the source goes on after the song, whose "
            "statement ends on line 4; everything after it, from #endif on, is packed into its "
            "text too; end the file with the song's statement, or pack with songlib pack "
            "--c-strings, which reads such headers as a compiler does\n"
            "songpack: warning: 2 of 4 songs may not be what you meant\n");
  std::string lines = "good.h\r\noneline.h\r\nmissing.h\r\nguard.h\r\n";
  EXPECT_EQ(result.out, lines + lines + CLOSING);
  EXPECT_EQ(dir_.read("songlib.dat").substr(1536),
            std::string("g:d=4,o=5,b=100:c,e\0#endif\0\0d,e#endif\0", 38));
  EXPECT_EQ(dir_.read("tmp.txt"), "d,e#endif");
}

// Standard output to a file is written in one go, yet each list line keeps its place among
// the messages, as a terminal or a pipe shows them; and the null device gets it all too.
TEST_F(SongpackTest, ListLinesToAFileKeepTheirPlaceAmongTheMessages) {
  SKIP_UNDER_WINE("dup2 of one file onto both streams");
  dir_.write("data/good.h", "const char g[] PROGMEM =\n\"c,e\";\n");
  dir_.write("data/oneline.h", "const char s[] PROGMEM = \"s:d=4,o=5,b=100:c\";\n#endif\n");
  dir_.write("data/!flist", "good.h\noneline.h\nmissing.h\n");
  RunOptions options;
  const std::string both = dir_ / "both.txt";
  options.in_child = [both] {
    int fd = open(both.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
  };
  RunResult result = run(options);
  EXPECT_EQ(result.exit_status, 1);  // for the missing source only
  const std::string lines = "good.h\r\noneline.h\r\nmissing.h\r\n";
  EXPECT_EQ(dir_.read("both.txt"),
            "good.h\r\noneline.h\r\n"
            "songpack: data/oneline.h:1: warning: the line holding PROGMEM also holds quoted "
            "text, which is not packed; put the quoted text on the lines after the line holding "
            "PROGMEM, or pack with songlib pack --c-strings, which reads such headers as a "
            "compiler does\n"
            "missing.h\r\n"
            "songpack: data/missing.h: cannot open: No such file or directory; packed as an "
            "empty song\n" +
                lines + CLOSING + "songpack: warning: 1 of 3 songs may not be what you meant\n");
  options.in_child = [] { dup2(open("/dev/null", O_WRONLY), 1); };
  result = run(options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("1 of 3 songs"), std::string::npos) << result.err;
}

TEST_F(SongpackTest, WarningsOnARefusedRunExplainIt) {
  std::string code;
  for (int i = 0; i < 3000; ++i) code += "int value_" + std::to_string(i) + " = 12345678;\n";
  dir_.write("data/sketch.h", "// stored in PROGMEM\n" + code);
  dir_.write("data/!flist", "sketch.h\n");
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("data/sketch.h:1: warning: PROGMEM stands in a comment"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("too long for a library"), std::string::npos);
  EXPECT_EQ(result.err.substr(result.err.rfind("songpack: ")),
            "songpack: warning: 1 of 1 songs may not be what you meant\n");
}

// A set of headers in the styles found in melody projects: those named own_* follow the
// tool's rule and must give no warning; every other one packs something it should not.
TEST_F(SongpackTest, WarningsOnHeadersInCommonStyles) {
  copy_tree(STYLES_DIR, dir_.path());
  RunResult result = run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::istringstream list(dir_.read("data/!flist"));
  size_t warned = 0, sources = 0;
  for (std::string name; std::getline(list, name); ++sources) {
    bool has_warning = result.err.find("songpack: data/" + name + ":") != std::string::npos;
    EXPECT_EQ(has_warning, name.rfind("own_", 0) != 0) << name << "\n" << result.err;
    warned += has_warning;
  }
  EXPECT_NE(result.err.find("songpack: warning: " + std::to_string(warned) + " of " +
                            std::to_string(sources) + " songs may not be what you meant\n"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace songpack
