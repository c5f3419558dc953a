#include "pack/build_driver.h"

#include <gtest/gtest.h>

#include "library/library_file.h"
#include "support/fake_file_system.h"

namespace songpack {
namespace {

// A song folder in memory and the console the driver prints to.
struct Workspace {
  void song(const std::string& name, const std::string& text) {
    fs_.create("data/" + name, "// " + name + "\nconst char s[] PROGMEM =\n\"" + text + "\";\n");
  }
  void list(const std::string& lines) { fs_.create("data/!flist", lines); }
  int run() { return build_library(fs_, console_); }
  const std::string& library() { return fs_.contents("songlib.dat"); }
  bool temporaries_left() const {
    for (const std::string& path : fs_.paths()) {
      if (path.rfind("songlib.dat.", 0) == 0) return true;
    }
    return false;
  }

  FakeFileSystem fs_;
  FakeConsole console_;
};

class BuildDriverTest : public ::testing::Test, public Workspace {};

TEST_F(BuildDriverTest, TwoSongsInBothPasses) {
  song("a.h", "0123456789");
  song("B.h", "abcdefghijklmnopqrst");
  list("a.h\nB.h\n");
  EXPECT_EQ(run(), EXIT_OK);
  EXPECT_EQ(console_.output_,
            "a.h\r\nB.h\r\na.h\r\nB.h\r\nSongs are are packed to songlib.dat\r\n");
  EXPECT_TRUE(console_.messages_.empty());
  EXPECT_EQ(console_.key_waits_, 1);
  const std::string& bytes = library();
  ASSERT_EQ(bytes.size(), 1536u + 11 + 21);
  DirectoryEntry first = DirectoryEntry::decode(reinterpret_cast<const unsigned char*>(&bytes[0]));
  DirectoryEntry second =
      DirectoryEntry::decode(reinterpret_cast<const unsigned char*>(&bytes[16]));
  EXPECT_EQ(first.offset, 1536);
  EXPECT_EQ(first.length, 11);
  EXPECT_EQ(second.offset, 1547);
  EXPECT_EQ(second.length, 21);
  EXPECT_EQ(second.name, directory_name("b.h"));
  EXPECT_EQ(bytes.substr(1536), std::string("0123456789\0abcdefghijklmnopqrst\0", 32));
  EXPECT_EQ(fs_.contents("tmp.txt"), "abcdefghijklmnopqrst");
  EXPECT_FALSE(temporaries_left());
}

TEST_F(BuildDriverTest, EachSourceIsReadOncePerPass) {
  song("a.h", "x");
  list("a.h");
  EXPECT_EQ(run(), EXIT_OK);
  EXPECT_EQ(std::count(fs_.files_read_.begin(), fs_.files_read_.end(), "data/a.h"), 2);
  EXPECT_EQ(std::count(fs_.files_read_.begin(), fs_.files_read_.end(), "data/!flist"), 2);
}

TEST_F(BuildDriverTest, EmptyListGivesAnEmptyDirectory) {
  list("");
  fs_.create("tmp.txt", "earlier");
  EXPECT_EQ(run(), EXIT_OK);
  EXPECT_EQ(library(), std::string(1536, '\0'));
  EXPECT_EQ(console_.output_, "Songs are are packed to songlib.dat\r\n");
  EXPECT_EQ(fs_.contents("tmp.txt"), "earlier");
}

TEST_F(BuildDriverTest, MissingListIsAnErrorAndKeepsTheLibrary) {
  fs_.create("songlib.dat", "previous");
  EXPECT_EQ(run(), EXIT_FAILED);
  EXPECT_EQ(console_.messages_,
            (std::vector<std::string>{"data/!flist: cannot open: No such file or directory",
                                      "note: /home/user/songs holds no folder data, where the "
                                      "song list !flist belongs"}));
  EXPECT_EQ(library(), "previous");
  EXPECT_EQ(console_.output_, "");
  EXPECT_EQ(console_.key_waits_, 0);
}

TEST_F(BuildDriverTest, AWindowOfItsOwnWaitsAfterAnErrorToo) {
  // Its window closes as the tool ends; a console that outlives the tool does not wait.
  console_.own_window_ = true;
  EXPECT_EQ(run(), EXIT_FAILED);
  EXPECT_EQ(console_.key_waits_, 1);
  BuildOptions pack;
  pack.wait_for_key = false;
  EXPECT_EQ(build_library(fs_, console_, pack), EXIT_FAILED);
  EXPECT_EQ(console_.key_waits_, 1);
}

TEST_F(BuildDriverTest, MissingSourceAndNoMarkerArePackedEmptyAndReportedOnce) {
  song("good.h", "ok");
  fs_.create("data/plain.h", "no marker\n");
  list("missing.h\ngood.h\nplain.h\n\n");
  EXPECT_EQ(run(), EXIT_FAILED);
  EXPECT_EQ(
      console_.messages_,
      (std::vector<std::string>{
          "data/missing.h: cannot open: No such file or directory; packed as an empty song",
          "data/plain.h: no line contains \"PROGMEM\"; packed as an empty song",
          "data/!flist:4: warning: line 4 of data/!flist is empty: packed as an empty song"}));
  const std::string& bytes = library();
  ASSERT_EQ(bytes.size(), 1536u + 1 + 3 + 1 + 1);
  EXPECT_EQ(bytes.substr(1536), std::string("\0ok\0\0\0", 6));
  DirectoryEntry last = DirectoryEntry::decode(reinterpret_cast<const unsigned char*>(&bytes[48]));
  EXPECT_EQ(last.name, directory_name(""));
  EXPECT_EQ(last.offset, 1536 + 1 + 3 + 1);
  EXPECT_EQ(last.length, 1);
  EXPECT_NE(console_.output_.find("Songs are are packed"), std::string::npos);
}

TEST_F(BuildDriverTest, ListBeyondTheLimitsIsRefused) {
  struct Case {
    const char* name;
    std::function<void(Workspace&)> setup;
    std::string message;
  } cases[] = {
      {"97 songs",
       [](Workspace& t) {
         t.song("s.h", "x");
         std::string lines;
         for (int i = 0; i < 97; ++i) lines += "s.h\n";
         t.list(lines);
       },
       "data/!flist: 97 songs listed, but a library holds at most 96"},
      {"text of 65535 bytes",
       [](Workspace& t) {
         t.song("big.h", std::string(65535, 'x'));
         t.list("big.h\n");
       },
       "data/!flist: line 1 \"big.h\": song text of 65535 bytes is too long for a library "
       "(at most 65534 bytes)"},
      {"text starting at 65536",
       [](Workspace& t) {
         t.song("a.h", std::string(65534, 'x'));  // ends at 1536 + 65535
         t.song("b.h", "y");
         t.list("a.h\nb.h\n");
       },
       "data/!flist: line 2 \"b.h\": song text would start at offset 67071, past the library's "
       "limit of 65535"},
  };
  for (const Case& c : cases) {
    Workspace t;
    t.fs_.create("songlib.dat", "previous");
    c.setup(t);
    EXPECT_EQ(t.run(), EXIT_FAILED) << c.name;
    ASSERT_EQ(t.console_.messages_.size(), 2u) << c.name;
    EXPECT_EQ(t.console_.messages_[0], c.message) << c.name;
    EXPECT_EQ(t.console_.messages_[1], "songlib.dat left as it was") << c.name;
    EXPECT_EQ(t.library(), "previous") << c.name;
    EXPECT_EQ(t.console_.output_.find("Songs are"), std::string::npos) << c.name;
    EXPECT_FALSE(t.temporaries_left()) << c.name;
  }
}

TEST_F(BuildDriverTest, LargestTextIsCopiedWhole) {
  song("big.h", std::string(65534, 'x'));
  list("big.h");
  EXPECT_EQ(run(), EXIT_OK);
  ASSERT_EQ(library().size(), 1536u + 65535);
  EXPECT_EQ(library().substr(1536), std::string(65534, 'x') + '\0');
}

TEST_F(BuildDriverTest, WriteFailuresStopAndKeepThePreviousLibrary) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&)> fault;
    std::string message;
  } cases[] = {
      {"library cannot be created",
       [](FakeFileSystem& fs) { fs.replace_errors_["songlib.dat"] = EACCES; },
       "songlib.dat: cannot create: Permission denied"},
      {"library disk full",
       [](FakeFileSystem& fs) {
         fs.write_limits_["songlib.dat"] = {1600, ENOSPC};
       },
       "songlib.dat: cannot write: No space left on device"},
      {"library close fails", [](FakeFileSystem& fs) { fs.close_errors_["songlib.dat"] = EIO; },
       "songlib.dat: cannot close: Input/output error"},
      {"library cannot replace the old one",
       [](FakeFileSystem& fs) { fs.commit_errors_["songlib.dat"] = EISDIR; },
       "songlib.dat: cannot replace: Is a directory"},
      {"scratch cannot be created",
       [](FakeFileSystem& fs) { fs.replace_errors_["tmp.txt"] = EISDIR; },
       "tmp.txt: cannot create: Is a directory"},
      {"scratch disk full",
       [](FakeFileSystem& fs) {
         fs.write_limits_["tmp.txt"] = {100, ENOSPC};
       },
       "tmp.txt: cannot write: No space left on device"},
      {"scratch close fails", [](FakeFileSystem& fs) { fs.close_errors_["tmp.txt"] = EIO; },
       "tmp.txt: cannot close: Input/output error"},
  };
  for (const Case& c : cases) {
    Workspace t;
    t.song("a.h", std::string(9000, 'x'));
    t.list("a.h\n");
    t.fs_.create("songlib.dat", "previous");
    c.fault(t.fs_);
    EXPECT_EQ(t.run(), EXIT_FAILED) << c.name;
    EXPECT_EQ(t.console_.messages_, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(t.library(), "previous") << c.name;
    EXPECT_EQ(t.console_.output_.find("Songs are"), std::string::npos) << c.name;
    EXPECT_FALSE(t.temporaries_left()) << c.name;
  }
}

TEST_F(BuildDriverTest, SongChangedBetweenPassesIsAnError) {
  song("a.h", "short");
  list("a.h\n");
  int opens = 0;
  fs_.on_open_["data/a.h"] = [&] {
    if (++opens == 2) song("a.h", "much longer now");
  };
  EXPECT_EQ(run(), EXIT_FAILED);
  EXPECT_EQ(console_.messages_,
            std::vector<std::string>{
                "data/a.h: changed while songpack was running; songlib.dat left as it was"});
  EXPECT_FALSE(fs_.exists("songlib.dat"));
}

TEST_F(BuildDriverTest, ListChangedBetweenPassesIsAnError) {
  song("a.h", "x");
  list("a.h\n");
  int opens = 0;
  fs_.on_open_["data/!flist"] = [&] {
    if (++opens == 2) list("a.h\na.h\n");
  };
  EXPECT_EQ(run(), EXIT_FAILED);
  EXPECT_EQ(console_.messages_,
            std::vector<std::string>{
                "data/!flist: changed while songpack was running; songlib.dat left as it was"});
}

TEST_F(BuildDriverTest, AnEditOfTheSameLengthBetweenPassesIsNoticed) {
  song("a.h", "first");
  list("a.h\n");
  int opens = 0;
  fs_.on_open_["data/a.h"] = [&] {
    if (++opens == 2) song("a.h", "FIRST");
  };
  EXPECT_EQ(run(), EXIT_FAILED);
  EXPECT_EQ(console_.messages_,
            std::vector<std::string>{
                "data/a.h: changed while songpack was running; songlib.dat left as it was"});
}

TEST_F(BuildDriverTest, AReadErrorInTheWritingPassIsReportedAsItself) {
  song("a.h", std::string(500, 'x'));
  list("a.h\n");
  int opens = 0;
  fs_.on_open_["data/a.h"] = [&] {
    if (++opens == 2) fs_.read_errors_["data/a.h"] = {100, EIO};
  };
  fs_.create("songlib.dat", "previous");
  EXPECT_EQ(run(), EXIT_FAILED);
  EXPECT_EQ(console_.messages_,
            std::vector<std::string>{
                "data/a.h: cannot read: Input/output error; songlib.dat left as it was"});
  EXPECT_EQ(library(), "previous");
}

// A source that fails to open or read in the sizing pass only did not change: what failed
// is said, and why.
TEST_F(BuildDriverTest, AFailureInTheSizingPassOnlyIsReportedAsItself) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&, bool first)> fault;
    std::string failure;
  } cases[] = {
      {"open",
       [](FakeFileSystem& fs, bool first) {
         if (first) fs.open_errors_["data/a.h"] = EACCES;
         if (!first) fs.open_errors_.erase("data/a.h");
       },
       "data/a.h: cannot open: Permission denied"},
      {"read",
       [](FakeFileSystem& fs, bool first) {
         if (first) fs.read_errors_["data/a.h"] = {10, EIO};
         if (!first) fs.read_errors_.erase("data/a.h");
       },
       "data/a.h: cannot read: Input/output error"},
  };
  for (const Case& c : cases) {
    Workspace t;
    t.song("a.h", std::string(50, 'x'));
    t.list("a.h\n");
    t.fs_.create("songlib.dat", "previous");
    int opens = 0;
    t.fs_.on_open_["data/a.h"] = [&] { c.fault(t.fs_, ++opens == 1); };
    EXPECT_EQ(t.run(), EXIT_FAILED) << c.name;
    EXPECT_EQ(
        t.console_.messages_,
        (std::vector<std::string>{
            c.failure + "; packed as an empty song",
            c.failure + " in the first pass but not in the second; songlib.dat left as it was"}))
        << c.name;
    EXPECT_EQ(t.library(), "previous") << c.name;
  }
}

TEST_F(BuildDriverTest, TheLibraryIsSyncedTheScratchFileNot) {
  song("a.h", "x");
  list("a.h\n");
  EXPECT_EQ(run(), EXIT_OK);
  EXPECT_EQ(fs_.commits_, (std::vector<std::string>{"songlib.dat (durable)", "tmp.txt"}));
}

TEST_F(BuildDriverTest, AReplacementWarningIsSaidFirst) {
  song("a.h", "x");
  list("a.h\n");
  fs_.replace_warnings_["songlib.dat"] = "has 2 hard links; ...";
  EXPECT_EQ(run(), EXIT_OK);
  EXPECT_EQ(console_.messages_,
            std::vector<std::string>{"songlib.dat: warning: has 2 hard links; ..."});
}

TEST_F(BuildDriverTest, AListInAnotherEncodingIsWarnedAbout) {
  struct Case {
    const char* name;
    std::string list;
    std::string warning;  // empty: none
  } cases[] = {
      {"a UTF-8 byte order mark",
       "\xEF\xBB\xBF"
       "a.h\n",
       "data/!flist:1: warning: the song list starts with a UTF-8 byte order mark, which becomes "
       "part of the first song's name and source; save the list without it"},
      {"UTF-16 with its byte order mark",
       std::string("\xFF\xFE"
                   "a\0.\0h\0\n\0",
                   10),
       "data/!flist:1: warning: the song list looks like UTF-16 text: its names hold zero bytes "
       "and name no files; save it as UTF-8 or ASCII"},
      {"UTF-16 without one", std::string("a\0.\0h\0\r\0\n\0", 10),
       "data/!flist:1: warning: the song list looks like UTF-16 text: its names hold zero bytes "
       "and name no files; save it as UTF-8 or ASCII"},
      {"plain ASCII", "a.h\n", ""},
      {"UTF-8 names", "caf\xC3\xA9.h\n", ""},
      {"one zero byte", std::string("a\0.h\n", 5), ""},
  };
  for (const Case& c : cases) {
    Workspace t;
    t.list(c.list);
    t.run();
    bool found = false;
    for (const std::string& message : t.console_.messages_) {
      if (message.find("warning: the song list") != std::string::npos) {
        EXPECT_EQ(message, c.warning) << c.name;
        found = true;
      }
    }
    EXPECT_EQ(found, !c.warning.empty()) << c.name;
  }
}

// What the console shows and what a caller keeps are one: each kept message, printed, is a
// line the console got, and a message about a song carries its slot.
TEST_F(BuildDriverTest, MessagesAreKeptAsDataWithTheirSlots) {
  song("a.h", "a:d=4,o=5,b=125:c");
  fs_.create("data/b.h", "const char s[] PROGMEM = \"b:d=4:c\";\n");
  list("a.h\nb.h\nmissing.h\n");
  std::vector<Diagnostic> kept;
  EXPECT_EQ(build_library(fs_, console_, BuildOptions(), &kept), EXIT_FAILED);
  std::vector<std::string> printed;
  for (const Diagnostic& diagnostic : kept) printed.push_back(format_diagnostic(diagnostic));
  EXPECT_EQ(printed, console_.messages_);
  ASSERT_EQ(kept.size(), 4u) << ::testing::PrintToString(printed);
  EXPECT_EQ(kept[0].severity, Severity::Warning);
  EXPECT_EQ(kept[0].file, "data/b.h");
  EXPECT_EQ(kept[0].line, 1u);
  EXPECT_EQ(kept[0].rule, "quotes-on-marker-line");
  EXPECT_EQ(kept[0].slot, std::optional<size_t>(1));
  EXPECT_EQ(kept[1].rule, "empty-text");
  EXPECT_EQ(kept[2].severity, Severity::Error);
  EXPECT_EQ(kept[2].file, "data/missing.h");
  EXPECT_EQ(kept[2].slot, std::optional<size_t>(2));
  EXPECT_EQ(printed[2],
            "data/missing.h: cannot open: No such file or directory; packed as an "
            "empty song");
  // The closing count is about the whole run.
  EXPECT_EQ(kept[3].slot, std::nullopt);
  EXPECT_EQ(printed[3], "warning: 1 of 3 songs may not be what you meant");
}

}  // namespace
}  // namespace songpack
