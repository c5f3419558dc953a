#include "cli/songlib.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "cli/command_table.h"
#include "library/library_file.h"
#include "version.h"

namespace songpack {
namespace {

class SonglibCliTest : public ::testing::Test {
 protected:
  SonglibCliTest() {
    SongDirectory directory;
    directory.add_song("Minuet.h", 5);
    directory.add_song("", 2);
    directory.add_song("a-b.h", 0);
    directory.add_song("A_B.H", 1);
    files_["songlib.dat"] = directory.encode() + std::string("tune1\0ab\0\0z\0", 12);
  }

  int run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    SonglibIo io{
        [this](const std::string& path, uint64_t limit, std::string* head, uint64_t* size) {
          auto it = files_.find(path);
          if (it == files_.end()) return io_error(path, "cannot read", ENOENT);
          *size = it->second.size();
          *head = it->second.substr(0, limit);
          return Status::ok();
        },
        out_, err_, width_};
    return run_songlib(args, io);
  }

  std::map<std::string, std::string> files_;
  std::ostringstream out_, err_;
  int width_ = 0;
};

TEST_F(SonglibCliTest, ListShowsEachFilledSlot) {
  EXPECT_EQ(run({"list"}), SONGLIB_OK) << err_.str();
  EXPECT_EQ(out_.str(),
            "slot  name          offset  length  text\n"
            "   0  minuet.h        1536       6  tune1\n"
            "   1                  1542       3  ab\n"
            "   2  a-b.h           1545       1  \n"
            "   3  a_b.h           1546       2  z\n"
            "4 of 96 slots used, 1548 bytes, 63988 bytes left below the offset limit of 65536\n"
            "note: slot 2: the text is empty\n");
}

// A library of the given texts, named a.h, b.h, ...
std::string library_of(const std::vector<std::string>& texts) {
  SongDirectory directory;
  std::string data;
  for (size_t i = 0; i < texts.size(); ++i) {
    directory.add_song(std::string(1, static_cast<char>('a' + i)) + ".h", texts[i].size());
    data += texts[i] + '\0';
  }
  return directory.encode() + data;
}

TEST_F(SonglibCliTest, NotesOnTextsAndStrict) {
  files_["songs.dat"] = library_of(
      {"tune:d=4,o=5,b=100:c,e", "", "c,e,#endif", "const char b[] PROGMEM = tune", "x { y }"});
  const std::string notes =
      "note: slot 1: the text is empty\n"
      "note: slot 2: the text looks like C code, not a melody: it holds \"#endif\" at byte 4\n"
      "note: slot 3: the text looks like C code, not a melody: it holds \"const \" at byte 0\n"
      "note: slot 4: the text looks like C code, not a melody: it holds \"{\" at byte 2\n";
  EXPECT_EQ(run({"check", "songs.dat"}), SONGLIB_OK);
  EXPECT_EQ(out_.str().substr(0, 3), "ok\n");
  EXPECT_EQ(out_.str().substr(out_.str().find("note:")), notes);
  EXPECT_EQ(run({"check", "--strict", "songs.dat"}), SONGLIB_FAILED);
  EXPECT_EQ(out_.str(), notes);
  EXPECT_EQ(err_.str(), "songlib: songs.dat: 4 notes, which --strict counts as broken\n");
  EXPECT_EQ(run({"list", "--json", "songs.dat"}), SONGLIB_OK);
  EXPECT_NE(out_.str().find("\"notes\": [{\"slot\": 1, \"note\": \"the text is empty\"}, "),
            std::string::npos)
      << out_.str();
  files_["clean.dat"] = library_of({"tune:d=4,o=5,b=100:c,e"});
  EXPECT_EQ(run({"check", "--strict", "clean.dat"}), SONGLIB_OK);
  EXPECT_EQ(out_.str().substr(0, 3), "ok\n");
}

TEST_F(SonglibCliTest, CheckAgainstTheNotation) {
  files_["songs.dat"] = library_of({"tune:d=4,o=5,b=100:c,e", "  tune:d=4:  c", "tune:d=3:c"});
  EXPECT_EQ(run({"check", "--rtttl", "songs.dat"}), SONGLIB_FAILED);
  EXPECT_EQ(out_.str(),
            "songs.dat: slot 2: not in ring tone notation: at byte 7, expected a duration of 1, "
            "2, 4, 8, 16 or 32 after d=, found '3'\n"
            "note: slot 1: blanks in the notation, the first at byte 0; some players stop at "
            "them\n");
  EXPECT_EQ(err_.str(), "songlib: songs.dat: 1 rule broken\n");
  files_["good.dat"] = library_of({"tune:d=4,o=5,b=100:c,e"});
  EXPECT_EQ(run({"check", "--rtttl", "good.dat"}), SONGLIB_OK);
  EXPECT_EQ(run({"check", "--rtttl", "--strict", "songs.dat"}), SONGLIB_FAILED);
  EXPECT_EQ(err_.str(),
            "songlib: songs.dat: 1 rule broken, and 1 note, which --strict counts as broken\n");
}

TEST_F(SonglibCliTest, ListCutsPreviewsAndEscapes) {
  SongDirectory directory;
  std::string text = "\x1b[31m" + std::string(100, 'x');
  directory.add_song("e\x1b.h", text.size());
  files_["long.dat"] = directory.encode() + text + '\0';
  EXPECT_EQ(run({"list", "long.dat"}), SONGLIB_OK);
  EXPECT_NE(out_.str().find("e\\x1B.h"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("  \\x1B[31m" + std::string(29, 'x') + "...\n"), std::string::npos)
      << out_.str();
  width_ = 60;
  EXPECT_EQ(run({"list", "long.dat"}), SONGLIB_OK);
  EXPECT_NE(out_.str().find("  \\x1B[31m" + std::string(12, 'x') + "...\n"), std::string::npos)
      << out_.str();
}

TEST_F(SonglibCliTest, CatBySlotAndByName) {
  EXPECT_EQ(run({"cat", "0"}), SONGLIB_OK);
  EXPECT_EQ(out_.str(), "tune1");
  EXPECT_EQ(run({"cat", "MINUET.H"}), SONGLIB_OK);
  EXPECT_EQ(out_.str(), "tune1");
  EXPECT_EQ(run({"cat", "2"}), SONGLIB_OK);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(run({"cat", "9"}), SONGLIB_FAILED);
  EXPECT_EQ(err_.str(), "songlib: songlib.dat: no song \"9\"\n");
  EXPECT_EQ(run({"cat", "nope"}), SONGLIB_FAILED);
}

TEST_F(SonglibCliTest, HeaderNamesEachSlot) {
  EXPECT_EQ(run({"header"}), SONGLIB_OK) << err_.str();
  const std::string header = out_.str();
  for (const char* line :
       {"#define SONGLIB_DIRECTORY_SLOTS 96\n", "#define SONGLIB_ENTRY_SIZE 16\n",
        "#define SONGLIB_NAME_FIELD_SIZE 12\n", "#define SONGLIB_HEADER_SIZE 1536\n",
        "#define SONG_MINUET_H 0\n", "#define SONG_SLOT_1 1\n", "#define SONG_SLOT_2 2\n",
        "#define SONG_SLOT_3 3\n", "#define SONGLIB_SONG_COUNT 4\n"}) {
    EXPECT_NE(header.find(line), std::string::npos) << line << header;
  }
}

// The #define lines of a header, identifier to value, failing on any identifier given twice.
std::map<std::string, std::string> defines_of(const std::string& header) {
  std::map<std::string, std::string> defines;
  std::istringstream lines(header);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("#define ", 0) != 0) continue;
    std::istringstream words(line.substr(8));
    std::string id, value;
    words >> id >> value;
    EXPECT_TRUE(defines.emplace(id, value).second) << id << " is defined twice";
    EXPECT_EQ(id.find("__"), std::string::npos) << id;
  }
  return defines;
}

TEST_F(SonglibCliTest, HeaderIdentifiersAreUniqueAndPlain) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> ids;
  } cases[] = {
      {{"minuet.h", "a..h", "_x_", "9lives"},
       {"SONG_MINUET_H", "SONG_A_H", "SONG_X", "SONG_9LIVES"}},
      {{"", "slot_0"}, {"SONG_SLOT_0", "SONG_SLOT_1"}},
      {{"slot_1", "x"}, {"SONG_SLOT_0", "SONG_X"}},
      {{"slot_3x", "slot"}, {"SONG_SLOT_3X", "SONG_SLOT"}},
      {{"x", "x_offset", "y"}, {"SONG_SLOT_0", "SONG_SLOT_1", "SONG_Y"}},
      {{"a-b", "A_B", "...", "\xe9"}, {"SONG_SLOT_0", "SONG_SLOT_1", "SONG_SLOT_2", "SONG_SLOT_3"}},
  };
  for (const Case& c : cases) {
    files_["ids.dat"] = library_of(std::vector<std::string>(c.names.size(), "t"));
    // library_of names its songs a.h, b.h, ...: give them the names of the case instead.
    for (size_t i = 0; i < c.names.size(); ++i) {
      std::string& bytes = files_["ids.dat"];
      auto name = directory_name(c.names[i]);
      bytes.replace(16 * i, 12, reinterpret_cast<const char*>(name.data()), 12);
    }
    ASSERT_EQ(run({"header", "ids.dat"}), SONGLIB_OK) << err_.str();
    std::map<std::string, std::string> defines = defines_of(out_.str());
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(defines[c.ids[i]], std::to_string(i)) << c.ids[i] << "\n" << out_.str();
      EXPECT_EQ(defines[c.ids[i] + "_OFFSET"], std::to_string(1536 + 2 * i)) << c.ids[i];
      EXPECT_EQ(defines[c.ids[i] + "_LENGTH"], "2") << c.ids[i];
    }
  }
}

TEST_F(SonglibCliTest, UsageAndErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  } cases[] = {
      {{}, SONGLIB_USAGE, "songlib: no command given\nusage:"},
      {{"play"}, SONGLIB_USAGE, "songlib: unknown command 'play'\nusage:"},
      {{"list", "--fast"}, SONGLIB_USAGE, "songlib: list: unknown option '--fast'\nusage:"},
      {{"--fast"}, SONGLIB_USAGE, "songlib: unknown option '--fast'; did you mean '--fastest'?\n"},
      {{"--quite"}, SONGLIB_USAGE, "songlib: unknown option '--quite'\nusage:"},
      {{"lst"}, SONGLIB_USAGE, "songlib: unknown command 'lst'; did you mean 'list'?\nusage:"},
      {{"list", "--jsn"},
       SONGLIB_USAGE,
       "songlib: list: unknown option '--jsn'; did you mean '--json'?\nusage:"},
      {{"check", "-rtttl"},
       SONGLIB_USAGE,
       "songlib: check: unknown option '-rtttl'; did you mean '--rtttl'?\nusage:"},
      {{"pack", "--c-string"},
       SONGLIB_USAGE,
       "songlib: pack: unknown option '--c-string'; did you mean '--c-strings'?\nusage:"},
      {{"render", "0", "--rat=8000"},
       SONGLIB_USAGE,
       "songlib: render: unknown option '--rat=8000'; did you mean '--rate'?\nusage:"},
      {{"help", "rendr"},
       SONGLIB_USAGE,
       "songlib: help: unknown command 'rendr'; did you mean 'render'?\nusage:"},
      {{"help", "list", "cat"}, SONGLIB_USAGE, "songlib: help: too many arguments\nusage:"},
      {{"check", "a", "b"}, SONGLIB_USAGE, "songlib: check: too many arguments\nusage:"},
      {{"cat"}, SONGLIB_USAGE, "songlib: cat: which song? give a slot or a name\nusage:"},
      {{"check", "missing.dat"},
       SONGLIB_FAILED,
       "songlib: missing.dat: cannot read: No such file or directory\n"},
      {{"check", "--json"}, SONGLIB_USAGE, "songlib: --json goes with list\nusage:"},
      {{"list", "--rtttl"}, SONGLIB_USAGE, "songlib: --rtttl goes with check\nusage:"},
      {{"cat", "--strict", "0"}, SONGLIB_USAGE, "songlib: --strict goes with check\nusage:"},
      {{"--json", "list"}, SONGLIB_OK, ""},
      {{"cat", "--", "-1"}, SONGLIB_FAILED, "songlib: songlib.dat: no song \"-1\"\n"},
      {{"--version"}, SONGLIB_OK, ""},
      {{"-h"}, SONGLIB_OK, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.status);
    EXPECT_EQ(err_.str().substr(0, c.err_start.size()), c.err_start);
  }
  run({"--version"});
  EXPECT_EQ(out_.str(), std::string("songlib ") + SONGPACK_VERSION + "\n");
}

TEST_F(SonglibCliTest, HelpComesFromTheTableOfCommands) {
  ASSERT_EQ(run({"--help"}), SONGLIB_OK);
  const std::string whole = out_.str();
  ASSERT_EQ(run({"help"}), SONGLIB_OK);
  EXPECT_EQ(out_.str(), whole);
  for (const std::string command :
       {"list", "check", "cat", "header", "render", "pack", "import", "export", "help"}) {
    // Every command is in the usage and has its paragraph in the whole help.
    EXPECT_NE(whole.find("songlib " + command + " "), std::string::npos) << command;
    const std::string paragraph = "\n  " + command + std::string(9 - command.size(), ' ');
    EXPECT_NE(whole.find(paragraph), std::string::npos) << command;
    ASSERT_EQ(run({"help", command}), SONGLIB_OK) << command;
    const std::string help = out_.str();
    EXPECT_NE(help.find(paragraph), std::string::npos) << command;
    EXPECT_EQ(help.find(command == "list" ? "\n  check " : "\n  list "), std::string::npos)
        << command << ": only its own paragraph\n"
        << help;
    // And only its own usage, first.
    EXPECT_EQ(help.rfind("usage: songlib " + command + " ", 0), 0u) << help;
    for (const Command& other : songlib_commands()) {
      if (other.name == command) continue;
      EXPECT_EQ(help.find(std::string("songlib ") + other.name + " "), std::string::npos)
          << command << " shows the usage of " << other.name << "\n"
          << help;
    }
    for (const char* flag : {"--help", "-h"}) {
      ASSERT_EQ(run({command, flag}), SONGLIB_OK) << command << " " << flag;
      EXPECT_EQ(out_.str(), help) << command << " " << flag;
    }
    // The common options go with every command, as the completion offers them.
    ASSERT_EQ(run({command, "--version"}), SONGLIB_OK) << command << err_.str();
    EXPECT_EQ(out_.str(), std::string("songlib ") + SONGPACK_VERSION + "\n") << command;
  }
}

TEST_F(SonglibCliTest, BrokenFileFailsEveryCommandThatTrustsIt) {
  files_["bad.dat"] = files_["songlib.dat"].substr(0, 1540);
  EXPECT_EQ(run({"check", "bad.dat"}), SONGLIB_FAILED);
  EXPECT_NE(out_.str().find("bad.dat: slot 1: the text (offset 1542, length 3) runs past the end"),
            std::string::npos)
      << out_.str();
  EXPECT_NE(err_.str().find("songlib: bad.dat: "), std::string::npos);
  EXPECT_EQ(run({"list", "bad.dat"}), SONGLIB_FAILED);
  EXPECT_NE(out_.str().find("(outside the file)"), std::string::npos);
  EXPECT_EQ(run({"header", "bad.dat"}), SONGLIB_FAILED);
  EXPECT_EQ(run({"cat", "1", "bad.dat"}), SONGLIB_FAILED);
  EXPECT_EQ(err_.str(), "songlib: bad.dat: slot 1: the text lies outside the file\n");
}

}  // namespace
}  // namespace songpack
