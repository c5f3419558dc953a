// End-to-end: the built `songlib import` on ring tone collections in temporary folders, what
// it writes packed by songpack and read back by songlib, and what it refuses to write.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/e2e_support.h"

namespace songpack {
namespace {

namespace fs = std::filesystem;

// Every file below `dir`, by its path from there, with its bytes.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string path = fs::relative(entry.path(), dir.path()).string();
    files[path] = dir.read(path);
  }
  return files;
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

class ImportTest : public ::testing::Test {
 protected:
  ImportTest() { copy_tree(EXAMPLES_DIR "/classics/data", dir_ / "data"); }

  RunResult songlib(const std::vector<std::string>& args) {
    return run_tool(SONGLIB_BINARY, dir_.path(), {args, nullptr, ""});
  }
  RunResult import(std::vector<std::string> args) {
    args.insert(args.begin(), "import");
    return songlib(args);
  }
  // Packs data/!flist as songpack does; the texts then come back with `songlib cat`.
  void pack() {
    RunResult packed = run_tool(SONGPACK_BINARY, dir_.path());
    ASSERT_EQ(packed.exit_status, 0) << packed.out << packed.err;
  }
  std::string cat(const std::string& slot) {
    RunResult cat = songlib({"cat", slot});
    EXPECT_EQ(cat.exit_status, 0) << cat.err;
    return cat.out;
  }

  TempDir dir_;
  const size_t examples_ = 5;  // the songs examples/classics lists
};

// A collection as people share them: comments, blank lines, blanks around a song, CR LF,
// a line that is no song, capitals, a dot before the octave and a tempo no player keeps.
const char COLLECTION[] =
    "# tunes for the door bell\r\n"
    "\r\n"
    "Tune One:d=4,o=5,b=125:c,e,g\r\n"
    "; the second is slower\r\n"
    "  tune two:d=8,o=6,b=90:c,p,2e  \r\n"
    "not a song\r\n"
    "// from a phone\r\n"
    "Tune Three:d=4,o=5,b=100:A,B.6\r\n"
    "Fast:d=4,o=5,b=300:c,e\r\n";

TEST_F(ImportTest, CollectionBecomesHeadersAndListLinesInThePortableForm) {
  dir_.write("tunes.txt", COLLECTION);
  RunResult imported = import({"tunes.txt"});
  // The refused line is told with its file, line and column, and skipped.
  EXPECT_EQ(imported.exit_status, 1) << imported.err;
  EXPECT_TRUE(contains(imported.err,
                       "songlib: tunes.txt:6:11: not in ring tone notation: expected ':' after the "
                       "name, found the end of the text: skipped\n"))
      << imported.err;
  // What the portable form changed is said where it was changed.
  EXPECT_TRUE(contains(imported.err,
                       "songlib: tunes.txt:8:26: note: \"A\" written \"a\", and 1 more: a capital "
                       "letter: many players read lower case only [capital]\n"))
      << imported.err;
  EXPECT_TRUE(contains(imported.err,
                       "songlib: tunes.txt:8:28: note: \"B.6\" written \"b6.\": the dot before "
                       "the octave"));
  EXPECT_TRUE(contains(imported.err, "songlib: tunes.txt:9:1: warning: b=300")) << imported.err;
  EXPECT_TRUE(contains(imported.err, "songlib: data/tune_one.h: note: slot 5: \"Tune One\""));
  EXPECT_TRUE(contains(imported.err, "songlib: data/!flist: note: 4 lines added; 9 songs listed"))
      << imported.err;
  EXPECT_EQ(imported.out, "");

  EXPECT_EQ(dir_.read("data/tune_three.h"),
            "// Tune Three: imported from tunes.txt, line 8\n"
            "#include <avr/pgmspace.h>\n"
            "\n"
            "const char tune_three[] PROGMEM =\n"
            "\"Tune Three:d=4,o=5,b=100:\"\n"
            "\"a,b6.\";\n");
  const std::string list = dir_.read("data/!flist");
  const std::string added = "\ntune_one.h\ntune_two.h\ntune_three.h\nfast.h\n";
  EXPECT_EQ(list.substr(list.size() - added.size()), added);

  pack();
  EXPECT_EQ(cat("5"), "Tune One:d=4,o=5,b=125:c,e,g");
  EXPECT_EQ(cat("6"), "tune two:d=8,o=6,b=90:c,p,2e");
  EXPECT_EQ(cat("7"), "Tune Three:d=4,o=5,b=100:a,b6.");
  // 300 beats a minute is halved, every duration doubled, and 150 becomes 160, the nearest
  // classic tempo: that is said.
  EXPECT_EQ(cat("8"), "Fast:d=8,o=5,b=160:c,e");
  RunResult check = songlib({"check", "--rtttl", "--strict"});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  // The portable form raises no note, and neither do the examples.
  RunResult portable = songlib({"check", "--portable", "--strict"});
  EXPECT_EQ(portable.exit_status, 0) << portable.out << portable.err;
  EXPECT_FALSE(contains(portable.out, "note:")) << portable.out;
}

TEST_F(ImportTest, AsIsKeepsTheTextsAndThePortableFormKeepsTheirMusic) {
  dir_.write("tunes.txt", COLLECTION);
  dir_.write("asis/!flist", "");
  dir_.write("portable/!flist", "");
  ASSERT_EQ(import({"tunes.txt", "--as-is", "-o", "asis"}).exit_status, 1);
  ASSERT_EQ(import({"tunes.txt", "-o", "portable"}).exit_status, 1);
  for (const char* folder : {"asis", "portable"}) {
    RunResult packed = songlib({"pack", "-C", folder, "-l", "!flist", "-o", "songlib.dat"});
    ASSERT_EQ(packed.exit_status, 0) << packed.err;
  }
  const std::vector<std::string> written = {
      "Tune One:d=4,o=5,b=125:c,e,g", "tune two:d=8,o=6,b=90:c,p,2e",
      "Tune Three:d=4,o=5,b=100:A,B.6", "Fast:d=4,o=5,b=300:c,e"};
  for (size_t slot = 0; slot < written.size(); ++slot) {
    const std::string n = std::to_string(slot);
    RunResult as_is = songlib({"cat", n, "asis/songlib.dat"});
    EXPECT_EQ(as_is.out, written[slot]);
    RunResult before = songlib({"render", n, "asis/songlib.dat", "--notes"});
    RunResult after = songlib({"render", n, "portable/songlib.dat", "--notes"});
    ASSERT_EQ(before.exit_status, 0) << before.err;
    // But for the tempo of 300, which no classic tempo keeps.
    if (slot < 3) {
      EXPECT_EQ(after.out, before.out) << written[slot];
    } else {
      EXPECT_NE(after.out, before.out);
    }
  }
}

TEST_F(ImportTest, KeepWritesARefusedSongAsItIsAndStillFails) {
  dir_.write("tunes.txt", "good:d=4,o=5,b=125:c\nbad:d=4,o=5,b=125:c,x\n");
  RunResult imported = import({"--keep", "tunes.txt"});
  EXPECT_EQ(imported.exit_status, 1);
  EXPECT_TRUE(contains(imported.err, "songlib: tunes.txt:2:21: warning: not in ring tone notation"))
      << imported.err;
  EXPECT_TRUE(contains(imported.err, "kept as written, which the notation's parser refuses"))
      << imported.err;
  pack();
  EXPECT_EQ(cat("6"), "bad:d=4,o=5,b=125:c,x");
  RunResult check = songlib({"check", "--rtttl"});
  EXPECT_EQ(check.exit_status, 1);
  EXPECT_TRUE(contains(check.out, "songlib.dat: slot 6: not in ring tone notation: at byte 20"))
      << check.out;
}

TEST_F(ImportTest, AnInputThatFailsStopsEverythingUnlessKeep) {
  dir_.write("tunes.txt", "good:d=4,o=5,b=125:c\n");
  dir_.write("empty.txt", "# nothing but a comment\n");
  const auto before = snapshot(dir_);
  struct Case {
    std::vector<std::string> files;
    std::string said;
  } cases[] = {
      {{"missing.txt", "tunes.txt"},
       "songlib: missing.txt: cannot read: No such file or directory"},
      {{"tunes.txt", "empty.txt"}, "songlib: empty.txt: no song in the file"},
      {{"tunes.txt", "data"}, "songlib: data: cannot read: "},
  };
  for (const Case& c : cases) {
    RunResult imported = import(c.files);
    EXPECT_EQ(imported.exit_status, 1) << c.files[0];
    EXPECT_TRUE(contains(imported.err, c.said)) << imported.err;
    EXPECT_TRUE(contains(imported.err, "failed; nothing written (--keep imports the rest)"))
        << imported.err;
    EXPECT_EQ(snapshot(dir_), before) << c.said;
  }
  RunResult kept = import({"--keep", "missing.txt", "tunes.txt"});
  EXPECT_EQ(kept.exit_status, 1);
  EXPECT_TRUE(dir_.exists("data/good.h")) << kept.err;
}

TEST_F(ImportTest, TheListKeepsItsLineEndsAndGetsNoLineTwice) {
  // CR LF, a last line without its line end, and a Ctrl+Z after which the packer reads
  // nothing: the new lines go before it.
  dir_.write("data/!flist", "lullaby.h\r\nwaltz.h\x1Aold lines\n");
  dir_.write("tunes.txt", "one:d=4,o=5,b=125:c\ntwo:d=4,o=5,b=125:d\n");
  RunResult imported = import({"tunes.txt"});
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  EXPECT_EQ(dir_.read("data/!flist"), "lullaby.h\r\nwaltz.h\r\none.h\r\ntwo.h\r\n\x1Aold lines\n");
  // Again, replacing the headers it wrote: no line is added, and the list stays as it is.
  const std::string list = dir_.read("data/!flist");
  RunResult again = import({"tunes.txt", "--replace"});
  ASSERT_EQ(again.exit_status, 0) << again.err;
  EXPECT_TRUE(contains(again.err, "songlib: data/one.h: note: listed already, replacing the file"))
      << again.err;
  EXPECT_EQ(dir_.read("data/!flist"), list);
  // Without --replace a header never takes a file's place: it takes the next free name.
  RunResult third = import({"tunes.txt"});
  ASSERT_EQ(third.exit_status, 0) << third.err;
  EXPECT_TRUE(contains(third.err, "songlib: data/one-2.h: note: slot 4 (the name one.h is taken)"))
      << third.err;
  EXPECT_EQ(dir_.read("data/!flist"),
            "lullaby.h\r\nwaltz.h\r\none.h\r\ntwo.h\r\none-2.h\r\ntwo-2.h\r\n\x1Aold lines\n");
  pack();
}

TEST_F(ImportTest, NamesAreSafeAndSlotNamesUnique) {
  // March.h is the examples'; a song called march takes another name, whatever the case.
  const std::string march = dir_.read("data/March.h");
  dir_.write("tunes.txt",
             "march:d=4,o=5,b=125:c\n"
             "Nocturne in A:d=4,o=5,b=125:a\n"
             "Nocturne in B:d=4,o=5,b=125:b\n"
             "con:d=4,o=5,b=125:c\n"
             "../../etc/passwd:d=4,o=5,b=125:e\n");
  RunResult imported = import({"--as-is", "tunes.txt"});
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  EXPECT_EQ(dir_.read("data/March.h"), march);
  EXPECT_TRUE(dir_.exists("data/march-2.h")) << imported.err;
  EXPECT_TRUE(contains(imported.err,
                       "songlib: tunes.txt:3: warning: the slot name \"nocturne_in\" of "
                       "nocturne_in_b.h is nocturne_in_a.h's: the header is nocturne_-2.h instead"))
      << imported.err;
  pack();
  RunResult list = songlib({"list"});
  EXPECT_TRUE(contains(list.out, "nocturne_in"));
  EXPECT_TRUE(contains(list.out, "nocturne_-2"));
  EXPECT_FALSE(contains(list.out, "note:")) << "no two slots share a name:\n" << list.out;
  // No name of a device on Windows, no way out of the folder.
  EXPECT_TRUE(dir_.exists("data/con_.h"));
  EXPECT_TRUE(dir_.exists("data/etc_passwd.h"));
  for (const auto& [path, bytes] : snapshot(dir_)) {
    EXPECT_TRUE(path.rfind("data/", 0) == 0 || path == "tunes.txt" || path == "songlib.dat" ||
                path == "tmp.txt")
        << path;
  }

  // --keep-names keeps a name that another slot has, and says what firmware will find.
  dir_.write("more.txt", "Nocturne in C:d=4,o=5,b=125:c\n");
  RunResult kept = import({"--as-is", "--keep-names", "more.txt"});
  ASSERT_EQ(kept.exit_status, 0) << kept.err;
  EXPECT_TRUE(contains(kept.err,
                       "nocturne_in_c.h and nocturne_in_a.h share the slot name \"nocturne_in\": "
                       "firmware that looks songs up by name finds only the first"))
      << kept.err;
}

TEST_F(ImportTest, TheLibrarysLimitsRefuseBeforeAnythingIsWritten) {
  // 95 songs listed: two more would need 97 slots.
  std::string list;
  for (int i = 0; i < 95; ++i) {
    const std::string name = "s" + std::to_string(i) + ".h";
    dir_.write("full/" + name, song_source("s:d=4,o=5,b=125:c"));
    list += name + "\n";
  }
  dir_.write("full/!flist", list);
  // Songs of 4521 bytes, as the packer extracts them from their headers: after 15 of them a
  // text would start past the last byte a slot's offset reaches.
  std::string long_song = "long:d=4,o=5,b=125:";
  for (int i = 0; i < 1500; ++i) long_song += "c6,";
  long_song += "c6";
  std::string big_list;
  for (int i = 0; i < 15; ++i) {
    const std::string name = "big" + std::to_string(i) + ".h";
    dir_.write("big/" + name, song_source(long_song));
    big_list += name + "\n";
  }
  dir_.write("big/!flist", big_list);
  dir_.write("two.txt", "one:d=4,o=5,b=125:c\ntwo:d=4,o=5,b=125:d\n");
  dir_.write("long.txt", long_song + "\n");
  const auto before = snapshot(dir_);
  struct Case {
    std::vector<std::string> args;
    std::string said;
    bool alone;  // the one line said
  } cases[] = {
      // Too many songs: that alone, before any song's own message.
      {{"two.txt", "-o", "full"},
       "songlib: full/!flist: the song list would hold 97 songs (95 listed, 2 to add): a "
       "library has 96 slots; nothing written\n",
       true},
      {{"long.txt", "--as-is", "-o", "big"},
       "songlib: long.txt:1: long.h: its text would start at byte " +
           std::to_string(1536 + 15 * (long_song.size() + 1)) +
           " of the library, past 65535, the last a slot reaches\n",
       false},
  };
  for (const Case& c : cases) {
    RunResult imported = import(c.args);
    EXPECT_EQ(imported.exit_status, 1);
    if (c.alone) {
      EXPECT_EQ(imported.err, c.said);
    } else {
      EXPECT_TRUE(contains(imported.err, c.said)) << imported.err;
      EXPECT_TRUE(contains(imported.err, "songlib: nothing written\n")) << imported.err;
    }
    EXPECT_EQ(snapshot(dir_), before) << c.said;
  }
  // Ten thousand songs: one line, and nothing of the songs' own.
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "Song " + std::to_string(i) + ":d=4,o=5,b=100:c,e,\n";
  dir_.write("many.txt", many);
  RunResult refused = import({"many.txt", "-o", "new"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.err,
            "songlib: new/!flist: the song list would hold 10000 songs (0 listed, 10000 to add): "
            "a library has 96 slots; nothing written\n");
  // What fits is written, up to the last slot.
  RunResult one = import({"-o", "full", "long.txt"});
  EXPECT_EQ(one.exit_status, 0) << one.err;
  EXPECT_TRUE(contains(one.err, "slot 95")) << one.err;
}

TEST_F(ImportTest, ParentFoldersAreMadeAsMkdirMakesThem) {
  dir_.write("one.txt", "Tune:d=4,o=5,b=125:c,e\n");
  RunResult imported = import({"one.txt", "-o", "a/b/c"});
  EXPECT_EQ(imported.exit_status, 0) << imported.err;
  for (const char* folder : {"a", "a/b", "a/b/c"}) {
    EXPECT_TRUE(contains(imported.err, std::string("songlib: ") + folder + ": note: folder made\n"))
        << imported.err;
  }
  EXPECT_EQ(dir_.read("a/b/c/!flist"), "tune.h\n");
  // Where a file stands in the way, nothing is written.
  dir_.write("file", "");
  const auto before = snapshot(dir_);
  RunResult blocked = import({"one.txt", "-o", "file/x"});
  EXPECT_EQ(blocked.exit_status, 1);
  EXPECT_TRUE(
      contains(blocked.err, "songlib: file/x: cannot lock: Not a directory; nothing written"))
      << blocked.err;
  EXPECT_EQ(snapshot(dir_), before);
}

TEST_F(ImportTest, UsageErrors) {
  dir_.write("tunes.txt", "good:d=4,o=5,b=125:c\n");
  const auto before = snapshot(dir_);
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{},
       "songlib: import: which files? give ring tone collections, MIDI files or ABC tunes\nusage:"},
      {{"tunes.txt", "--channel", "17"}, "songlib: import: --channel takes 1 to 16\n"},
      {{"tunes.txt", "--track", "0"}, "songlib: import: --track takes a track's number"},
      {{"tunes.txt", "--reduce", "middle"},
       "songlib: import: --reduce is highest, lowest or latest"},
      {{"tunes.txt", "--tempo", "20"}, "songlib: import: --tempo takes 25 to 900 beats a minute"},
      {{"tunes.txt", "--tolerance", "-1"}, "songlib: import: --tolerance takes 0 to 1000"},
      {{"tunes.txt", "--tolerance=fast"}, "songlib: import: --tolerance takes 0 to 1000"},
      {{"tunes.txt", "--octaves", "up"}, "songlib: import: --octaves is move or omit"},
      {{"tunes.txt", "--max-notes"}, "songlib: import: '--max-notes' needs a value"},
      {{"tunes.txt", "-o", "songs", "--list", "data/!flist"},
       "songlib: import: -o and --list name different folders"},
      {{"tunes.txt", "--keep-slience"},
       "songlib: import: unknown option '--keep-slience'; did you mean '--keep-silence'?"},
  };
  for (const Case& c : cases) {
    RunResult imported = import(c.args);
    EXPECT_EQ(imported.exit_status, 2) << c.said;
    EXPECT_EQ(imported.err.substr(0, c.said.size()), c.said);
  }
  EXPECT_EQ(snapshot(dir_), before);
  // One folder, spelt two ways.
  RunResult same = import({"tunes.txt", "-o", "./data/", "--list", "data//!flist", "--dry-run"});
  EXPECT_EQ(same.exit_status, 0) << same.err;
  EXPECT_TRUE(contains(same.err, "nothing written (--dry-run)"));
  EXPECT_EQ(snapshot(dir_), before);
}

}  // namespace
}  // namespace songpack
