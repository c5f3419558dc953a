#include "pack/kept_texts_writing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pack/build_driver.h"
#include "support/fake_file_system.h"

namespace songpack {
namespace {

// The options of `songlib pack`, reading each source once or, for comparison, twice.
BuildOptions pack_options(bool once, SongReading reading = SongReading::MarkerLine) {
  BuildOptions options;
  options.program = "songlib";
  options.show_list_lines = false;
  options.wait_for_key = false;
  options.keep_scratch = false;
  options.scratch_path = "songlib.dat.scratch";
  options.reading = reading;
  options.read_sources_once = once;
  return options;
}

struct Outcome {
  int status;
  std::vector<std::string> messages;
  std::string verbose;
  bool written;
  std::string library;
};

Outcome pack(FakeFileSystem fs, const BuildOptions& options) {
  FakeConsole console;
  BuildOptions verbose = options;
  verbose.verbose = true;
  int status = build_library(fs, console, verbose);
  bool written = fs.exists("songlib.dat");
  return {status, console.messages_, console.data_, written,
          written ? fs.contents("songlib.dat") : ""};
}

std::string source(const std::string& text) {
  return "// a song\nconst char s[] PROGMEM =\n\"" + text + "\";\n";
}

TEST(KeptTextsWritingTest, EachSourceIsReadOnce) {
  FakeFileSystem fs;
  fs.create("data/a.h", source("abc"));
  fs.create("data/b.h", source(std::string(70000, 'b')).substr(0, 30000));
  fs.create("data/!flist", "a.h\nb.h\na.h\n");
  FakeConsole console;
  EXPECT_EQ(build_library(fs, console, pack_options(true)), EXIT_OK);
  EXPECT_EQ(fs.files_read_,
            (std::vector<std::string>{"data/!flist", "data/a.h", "data/b.h", "data/a.h"}));
  const std::string& library = fs.contents("songlib.dat");
  EXPECT_EQ(library.substr(1536, 4), std::string("abc\0", 4));
  EXPECT_EQ(library.size(), 1536u + 4 + (30000 - 36 + 1) + 4);
  EXPECT_FALSE(fs.exists("songlib.dat.scratch"));
}

// Folders of every kind of song the build meets, packed by reading each source once and by
// reading it twice: the same library, messages and -v lines.
TEST(KeptTextsWritingTest, WritesWhatTwoPassesWrite) {
  std::mt19937 random(20261224);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const std::vector<std::string> names = {"a.h", "b.h", "c.h", "missing.h", "big.h", "two.h"};
  for (int round = 0; round < 200; ++round) {
    FakeFileSystem fs;
    for (const std::string& name : names) {
      std::string text(pick(3) == 0 ? 20000 + pick(30000) : pick(50), 'a' + pick(26));
      switch (pick(4)) {
        case 0:
          fs.create("data/" + name, source(text));
          break;
        case 1:
          fs.create("data/" + name, "no marker\n" + text);
          break;
        case 2:
          fs.create("data/" + name, "const char x[] PROGMEM = \"" + text +
                                        "\";\nconst char y[] PROGMEM = \"" + text + "\";\n");
          break;
        default:
          break;  // missing
      }
    }
    if (pick(4) == 0) fs.read_errors_["data/c.h"] = {pick(200), EIO};
    std::string list;
    for (size_t i = pick(12); i > 0; --i) {
      list += names[pick(names.size())] + (pick(5) == 0 ? ":*" : "") + "\n";
    }
    fs.create("data/!flist", list);
    for (SongReading reading : {SongReading::MarkerLine, SongReading::CStrings}) {
      Outcome once = pack(fs, pack_options(true, reading));
      Outcome twice = pack(fs, pack_options(false, reading));
      EXPECT_EQ(once.status, twice.status) << list;
      EXPECT_EQ(once.messages, twice.messages) << list;
      EXPECT_EQ(once.verbose, twice.verbose) << list;
      EXPECT_EQ(once.written, twice.written) << list;
      EXPECT_EQ(once.library, twice.library) << list;
    }
  }
}

TEST(KeptTextsWritingTest, TheScratchFileStaysWithinTheLibrarysLimits) {
  // Texts far longer than a library can hold are measured and refused, never written out:
  // a write past the limit would fail here.
  FakeFileSystem fs;
  fs.create("data/a.h", source(std::string(60000, 'a')));
  fs.create("data/big.h", source(std::string(200000, 'b')));
  fs.create("data/!flist", "a.h\na.h\nbig.h\nbig.h\na.h\n");
  fs.write_limits_["songlib.dat.scratch"] = {BuildContext::KEPT_TEXTS_LIMIT, ENOSPC};
  FakeConsole console;
  EXPECT_EQ(build_library(fs, console, pack_options(true)), EXIT_FAILED);
  EXPECT_EQ(console.messages_,
            (std::vector<std::string>{
                "data/!flist: line 3 \"big.h\": song text of 200000 bytes is too long for a "
                "library (at most 65534 bytes)",
                "data/!flist: line 4 \"big.h\": song text of 200000 bytes is too long for a "
                "library (at most 65534 bytes)",
                "songlib.dat left as it was"}));

  // The largest library there is fits.
  FakeFileSystem full;
  const size_t last = 65534;
  full.create("data/big.h", source(std::string(last, 'x')));
  full.create("data/fill.h", source(std::string(65535 - 1536 - 1, 'y')));
  full.create("data/!flist", "fill.h\nbig.h\n");
  full.write_limits_["songlib.dat.scratch"] = {BuildContext::KEPT_TEXTS_LIMIT, ENOSPC};
  EXPECT_EQ(build_library(full, console, pack_options(true)), EXIT_OK);
  EXPECT_EQ(full.contents("songlib.dat").size(), 65535u + last + 1);
}

}  // namespace
}  // namespace songpack
