// End-to-end: songpack writes a library, the built songlib reads it back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/e2e_support.h"

namespace songpack {
namespace {

// The song text of a source, written from the format's description: the lines after the
// first line holding PROGMEM, without quotes, semicolons and line ends.
std::string reference_text(const std::string& source) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  std::string text;
  bool after_marker = false;
  for (const std::string& line : lines) {
    if (after_marker) {
      for (char c : line) {
        if (c != '"' && c != ';') text += c;
      }
    } else {
      after_marker = line.find("PROGMEM") != std::string::npos;
    }
  }
  return text;
}

class SonglibTest : public ::testing::Test {
 protected:
  SonglibTest() {
    copy_tree(EXAMPLES_DIR "/classics/data", dir_ / "data");
    const RunResult packed = run_tool(SONGPACK_BINARY, dir_.path());
    EXPECT_EQ(packed.exit_status, 0) << packed.err;
  }
  RunResult songlib(const std::vector<std::string>& args) {
    return run_tool(SONGLIB_BINARY, dir_.path(), {args, nullptr, ""});
  }
  std::vector<std::string> list_lines() {
    std::vector<std::string> lines;
    std::istringstream list(dir_.read("data/!flist"));
    for (std::string line; std::getline(list, line);) lines.push_back(line);
    return lines;
  }
  // Writes the header of `form`, builds a program of two files that read a song of its array
  // through the firmware reader, and checks what it read.
  void read_back_array(const std::string& form);

  TempDir dir_;
};

TEST_F(SonglibTest, RoundTripOnTheExamples) {
  RunResult check = songlib({"check"});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  EXPECT_EQ(check.out.substr(0, 3), "ok\n");
  // The examples are melodies in the notation, written without blanks.
  RunResult strict = songlib({"check", "--rtttl", "--strict"});
  EXPECT_EQ(strict.exit_status, 0) << strict.out << strict.err;
  EXPECT_EQ(strict.out.find("note:"), std::string::npos) << strict.out;

  RunResult list = songlib({"list"});
  EXPECT_EQ(list.exit_status, 0) << list.err;
  std::vector<std::string> lines = list_lines();
  size_t at = 0;
  for (size_t slot = 0; slot < lines.size(); ++slot) {
    std::string name = lines[slot].substr(0, 11);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    at = list.out.find(
        "\n" + std::string(slot < 10 ? 3 : 2, ' ') + std::to_string(slot) + "  " + name, at);
    EXPECT_NE(at, std::string::npos) << "slot " << slot << " out of order:\n" << list.out;
  }

  for (size_t slot = 0; slot < lines.size(); ++slot) {
    RunResult cat = songlib({"cat", std::to_string(slot)});
    EXPECT_EQ(cat.exit_status, 0) << cat.err;
    EXPECT_EQ(cat.out, reference_text(dir_.read("data/" + lines[slot]))) << lines[slot];
    RunResult by_name = songlib({"cat", lines[slot]});
    EXPECT_EQ(by_name.out, cat.out) << lines[slot];
  }
}

TEST_F(SonglibTest, JsonParses) {
  RunResult list = songlib({"list", "--json"});
  ASSERT_EQ(list.exit_status, 0) << list.err;
  dir_.write("list.json", list.out);
  RunResult parsed = run_tool(
      "/usr/bin/python3", dir_.path(),
      {{"-c",
        "import json\n"
        "d = json.load(open('list.json', encoding='utf-8'))\n"
        "print(d['sound'], len(d['songs']), d['songs'][2]['name'], d['songs'][0]['offset'],"
        " d['bytes'] == 1536 + sum(s['length'] for s in d['songs']))\n"},
       nullptr,
       ""});
  EXPECT_EQ(parsed.exit_status, 0) << parsed.err;
  EXPECT_EQ(parsed.out, "True 5 march.h 1536 True\n");
}

// The library as a C array in a header, read by the firmware reader in a program built for
// this host: what firmware does with it. With --used-slots the array leaves the 91 empty
// slots out, and the offsets count in it.
TEST_F(SonglibTest, TheLibraryAsAnArrayIsReadByTheFirmwareReader) {
  for (const char* form : {"--array", "--used-slots"}) {
    SCOPED_TRACE(form);
    read_back_array(form);
  }
}

void SonglibTest::read_back_array(const std::string& form) {
  RunResult header = songlib({"header", form});
  ASSERT_EQ(header.exit_status, 0) << header.err;
  const size_t bytes = form == "--used-slots" ? 5 * 16 + 343 : 1536 + 343;
  EXPECT_NE(header.out.find("#define SONGLIB_DATA_SIZE " + std::to_string(bytes) + "\n"),
            std::string::npos);
  dir_.write("songlib.h", header.out);
  dir_.write("other.c",
             "#include \"songlib.h\"\nconst unsigned char* data(void) { return songlib_data; }\n");
  dir_.write(
      "main.c",
      "#include <stdio.h>\n#define SONGLIB_DATA_DEFINE\n#include \"songlib.h\"\n"
      "#include \"songlib_reader.h\"\n"
      "const unsigned char* data(void);\n"
      "int main(void) {\n"
      "  songlib lib; songlib_song song; char text[256];\n"
      "  if (data() != songlib_data) return 3;\n"
      "  if (songlib_open_memory(&lib, songlib_data, SONGLIB_DATA_SIZE) != SONGLIB_OK) return 1;\n"
      "  if (songlib_song_at(&lib, SONG_WALTZ_H, &song) != SONGLIB_OK) return 2;\n"
      "  if (song.offset != SONG_WALTZ_H_OFFSET || song.length + 1 != SONG_WALTZ_H_LENGTH) return "
      "4;\n"
      "  songlib_read_text(&lib, &song, text, sizeof text, NULL);\n"
      "  printf(\"%u %s\\n\", (unsigned)songlib_count(&lib), text);\n"
      "  return 0;\n}\n");
  RunResult built = run_tool("/usr/bin/cc", dir_.path(),
                             {{"-std=c99", "-Wall", "-Wextra", "-Werror", "-I", FIRMWARE_DIR, "-o",
                               "reader", "main.c", "other.c", FIRMWARE_DIR "/songlib_reader.c"},
                              nullptr,
                              ""});
  ASSERT_EQ(built.exit_status, 0) << built.err;
  RunResult read = run_tool(dir_ / "reader", dir_.path());
  EXPECT_EQ(read.exit_status, 0);
  EXPECT_EQ(read.out, "5 " + songlib({"cat", "waltz.h"}).out + "\n");
}

TEST_F(SonglibTest, HeaderCompilesAsCAndCpp) {
  RunResult header = songlib({"header"});
  ASSERT_EQ(header.exit_status, 0) << header.err;
  dir_.write("songlib.h", header.out);
  const std::string use =
      "#include \"songlib.h\"\n"
      "#include \"songlib.h\"\n"
      "typedef char slots_ok[SONGLIB_DIRECTORY_SLOTS * SONGLIB_ENTRY_SIZE == "
      "SONGLIB_HEADER_SIZE ? 1 : -1];\n"
      "typedef char march_ok[SONG_MARCH_H == 2 && SONGLIB_SONG_COUNT == 5 ? 1 : -1];\n"
      "int main(void) { return SONG_MORNING_H; }\n";
  dir_.write("use.c", use);
  dir_.write("use.cc", use);
  for (const auto& [compiler, file] :
       {std::pair<std::string, std::string>{"/usr/bin/cc", "use.c"}, {"/usr/bin/c++", "use.cc"}}) {
    RunResult built =
        run_tool(compiler, dir_.path(),
                 {{"-Wall", "-Wextra", "-Werror", "-o", file + ".out", file}, nullptr, ""});
    EXPECT_EQ(built.exit_status, 0) << compiler << ": " << built.err;
  }
}

TEST_F(SonglibTest, BadInputGetsAClearMessage) {
  std::string good = dir_.read("songlib.dat");
  dir_.write("short.dat", good.substr(0, 100));
  dir_.write("cut.dat", good.substr(0, good.size() - 10));
  dir_.write("dir.dat/x", "");
  {
    std::ofstream big(dir_ / "big.dat", std::ios::binary);
    big << good;
  }
  ASSERT_EQ(truncate((dir_ / "big.dat").c_str(), 64 << 20), 0);
  ASSERT_EQ(mkfifo((dir_ / "fifo.dat").c_str(), 0644), 0);
  struct Case {
    std::string file;
    std::string err;
  } cases[] = {
      {"short.dat", "songlib: short.dat: 1 rule broken\n"},
      {"cut.dat", "songlib: cut.dat: 2 rules broken\n"},
      {"big.dat", "songlib: big.dat: 1 rule broken\n"},
      {"dir.dat", "songlib: dir.dat: cannot read: Is a directory\n"},
      {"fifo.dat", "songlib: fifo.dat: cannot read: not a regular file\n"},
      {"none.dat", "songlib: none.dat: cannot read: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    RunResult result = songlib({"check", c.file});
    EXPECT_EQ(result.exit_status, 1) << c.file;
    EXPECT_EQ(result.err, c.err) << c.file << "\n" << result.out;
  }
}

TEST_F(SonglibTest, RenderEverySongAsSoundAndAsPianoRoll) {
  const bool rsvg = system("rsvg-convert --version >/dev/null 2>&1") == 0;
  for (const std::string& line : list_lines()) {
    RunResult wav = songlib({"render", line, "-o", "song.wav"});
    EXPECT_EQ(wav.exit_status, 0) << line << wav.err;
    EXPECT_EQ(dir_.read("song.wav").substr(0, 4), "RIFF") << line;
    RunResult svg = songlib({"render", line, "-o", "song.svg"});
    EXPECT_EQ(svg.exit_status, 0) << line << svg.err;
    // Well-formed XML, as a parser that knows nothing of this tool reads it.
    RunResult parsed =
        run_tool("/usr/bin/python3", dir_.path(),
                 {{"-c", "import xml.etree.ElementTree as t; t.parse('song.svg')"}, nullptr, ""});
    EXPECT_EQ(parsed.exit_status, 0) << line << parsed.err;
    if (rsvg) {
      RunResult png = run_tool("/usr/bin/rsvg-convert", dir_.path(),
                               {{"-o", "song.png", "song.svg"}, nullptr, ""});
      EXPECT_EQ(png.exit_status, 0) << line << png.err;
      EXPECT_EQ(png.err, "") << line;
      EXPECT_EQ(dir_.read("song.png").substr(1, 3), "PNG") << line;
    }
  }
  RunResult out = songlib({"render", "0", "-o", "-", "--rate", "8000", "--wave", "sine"});
  EXPECT_EQ(out.exit_status, 0) << out.err;
  EXPECT_EQ(out.out.substr(0, 4), "RIFF");
  EXPECT_EQ(out.out, songlib({"render", "0", "-o-", "--rate=8000", "--wave=sine"}).out);
}

// The note listing is what the firmware plays: each note starts where the one before it ends,
// its length is the exact one rounded to the microsecond without adding up, and its frequency
// is the equal-tempered one to the centihertz. The JSON says the same.
TEST_F(SonglibTest, RenderListsTheNotesAsTheFirmwarePlaysThem) {
  RunResult listing = songlib({"render", "march.h", "--notes"});
  ASSERT_EQ(listing.exit_status, 0) << listing.err;
  // march:d=8,o=5,b=125:d.,16d,...: an eighth at 125 beats a minute is 240 ms.
  EXPECT_EQ(listing.out.find("0.000 360.000 587.33\n360.000 120.000 587.33\n"), 0u);
  std::istringstream lines(listing.out);
  double start = 0, length = 0, frequency = 0, expected_start = 0;
  size_t notes = 0;
  while (lines >> start >> length >> frequency) {
    EXPECT_NEAR(start, expected_start, 1e-9) << notes;
    expected_start = start + length;
    ++notes;
  }
  EXPECT_EQ(notes, 19u);
  EXPECT_NEAR(expected_start, 6240.0, 1e-9);  // 26 eighths at 240 ms
  RunResult json = songlib({"render", "march.h", "--json"});
  ASSERT_EQ(json.exit_status, 0) << json.err;
  RunResult read =
      run_tool("/usr/bin/python3", dir_.path(),
               {{"-c",
                 "import json, sys; d = json.load(sys.stdin); n = d['notes']\n"
                 "print(d['name'], d['tempo'], len(n), round(sum(x['length_ms'] for x in n), 3),\n"
                 "      d['length_ms'], n[4]['frequency_hz'])"},
                nullptr,
                json.out});
  EXPECT_EQ(read.out, "march 125 19 6240.0 6240.0 880.0\n") << read.err;
  EXPECT_EQ(songlib({"render", "march.h", "--notes", "-o", "march.txt"}).exit_status, 0);
  EXPECT_EQ(dir_.read("march.txt"), listing.out);
}

TEST_F(SonglibTest, TheCommittedPianoRollIsWhatRenderDraws) {
  RunResult svg = songlib({"render", "march.h", "-o", "march.svg"});
  ASSERT_EQ(svg.exit_status, 0) << svg.err;
  std::ifstream committed(EXAMPLES_DIR "/../docs/march.svg", std::ios::binary);
  std::ostringstream bytes;
  bytes << committed.rdbuf();
  EXPECT_EQ(dir_.read("march.svg"), bytes.str())
      << "docs/march.svg is out of date: songlib render march.h -o docs/march.svg";
}

// The songs that ship are written as every player reads them: no rule broken, no note.
TEST_F(SonglibTest, TheExamplesPassTheStrictestCheck) {
  RunResult check = songlib({"check", "--rtttl", "--portable", "--strict"});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  EXPECT_EQ(check.out.rfind("ok\n", 0), 0u) << check.out;
  EXPECT_EQ(check.out.find("note:"), std::string::npos) << check.out;
  EXPECT_EQ(check.err, "");
}

// `songlib help import` is about import alone: its usage first, its paragraph, no other.
TEST_F(SonglibTest, HelpOfACommandShowsThatCommandAlone) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"help", "import"}, std::vector<std::string>{"import", "--help"}}) {
    RunResult help = songlib(words);
    EXPECT_EQ(help.exit_status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: songlib import FILE... [-o DIR]", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\n  import   makes a song header"), std::string::npos) << help.out;
    for (const char* other : {"songlib list", "songlib pack", "\n  pack ", "\n  list "}) {
      EXPECT_EQ(help.out.find(other), std::string::npos) << other << " in\n" << help.out;
    }
  }
}

TEST_F(SonglibTest, RenderRefusesWhatItCannotPlay) {
  dir_.write("data/bad.h", "const char s[] PROGMEM =\n\"bad:d=3:c\";\n");
  dir_.write("data/!flist", "bad.h\n");
  ASSERT_EQ(run_tool(SONGPACK_BINARY, dir_.path()).exit_status, 0);
  dir_.write("old.wav", "old");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"render", "bad.h", "-o", "old.wav"},
       1,
       "songlib: songlib.dat: slot 0: not in ring tone notation: at byte 6, expected a duration "
       "of 1, 2, 4, 8, 16 or 32 after d=, found '3'; nothing written\n"},
      {{"render", "9", "-o", "x.wav"}, 1, "songlib: songlib.dat: no song \"9\"\n"},
      {{"render", "0", "-o", "x.mp3"}, 2, "songlib: render: give -o a file ending in .wav or .svg"},
      {{"render", "0"}, 2, "songlib: render: give -o a file ending in .wav or .svg"},
      {{"render", "-o", "x.wav"}, 2, "songlib: render: which song? give a slot or a name"},
      {{"render", "0", "-o", "x.wav", "--rate", "7"},
       2,
       "songlib: render: --rate takes 8000 to 192000 samples a second"},
      {{"render", "0", "-o", "x.wav", "--wave", "saw"},
       2,
       "songlib: render: --wave is square or sine"},
  };
  for (const Case& c : cases) {
    RunResult result = songlib(c.args);
    EXPECT_EQ(result.exit_status, c.status) << c.args[1];
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << c.args[1];
  }
  EXPECT_EQ(dir_.read("old.wav"), "old");
  EXPECT_FALSE(dir_.exists("x.wav"));
}

}  // namespace
}  // namespace songpack
