// The import on MIDI files that mido, a writer independent of songpack's, makes at test time
// (mido_fixtures.py, run by Debian's /usr/bin/python3). Prints what each file gives: notes in
// and out, the start errors, the error in length.
#include <ftw.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "import/song_import.h"
#include "notation/rtttl.h"

namespace songpack {
namespace {

constexpr int MIDO_MISSING = 77;

class MidoImportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/songpack-mido-XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder_ = new std::string(pattern);
    std::string command = std::string(PYTHON) + " " + FIXTURE_SCRIPT + " " + *folder_;
    status_ = std::system(command.c_str());
  }

  static void TearDownTestSuite() {
    if (!folder_) return;
    nftw(
        folder_->c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 8,
        FTW_DEPTH | FTW_PHYS);
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(folder_, nullptr) << "no temporary folder";
    if (WIFEXITED(status_) && WEXITSTATUS(status_) == MIDO_MISSING) {
      GTEST_SKIP() << "mido is missing (Debian: python3-mido, for " << PYTHON << ")";
    }
    ASSERT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0)
        << FIXTURE_SCRIPT << " failed with status " << status_;
  }

  std::string bytes(const std::string& name) {
    std::ifstream file(*folder_ + "/" + name + ".mid", std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
  }

  // Imports a fixture and prints its figures.
  SourceImport import(const std::string& name, const ImportOptions& options = {}) {
    SourceImport result = import_source(name + ".mid", bytes(name), options);
    for (const ImportedSong& song : result.songs) {
      RtttlParse parse = parse_rtttl(song.text);
      EXPECT_TRUE(parse.ok) << song.text;
      const QuantizeReport& r = *song.report;
      std::printf(
          "%-14s %-9s b=%-3d %3zu notes in, %3zu out, %2zu pauses; start error %5.1f ms "
          "at most, %5.1f ms mean (grid %4.1f ms); length %+7.1f ms\n",
          name.c_str(), options.form == TextForm::Portable ? "portable" : "as-is", parse.song.tempo,
          r.notes_in, r.notes_out, r.pauses, r.max_start_error_ms, r.mean_start_error_ms, r.grid_ms,
          r.length_error_ms);
      EXPECT_LE(r.max_start_error_ms, r.grid_ms / 2 + 1e-6) << name;
    }
    return result;
  }

  static std::string* folder_;
  static int status_;
};

std::string* MidoImportTest::folder_ = nullptr;
int MidoImportTest::status_ = -1;

ImportOptions as_written() {
  ImportOptions options;
  options.form = TextForm::AsWritten;
  return options;
}

bool says(const SourceImport& result, const std::string& words) {
  for (const Diagnostic& message : result.messages) {
    if (message.text.find(words) != std::string::npos) return true;
  }
  return false;
}

TEST_F(MidoImportTest, ExactFilesComeOutExactly) {
  struct Case {
    const char* name;
    const char* portable;
  } cases[] = {
      {"velocity_zero", "Zero:d=4,o=4,b=100:e,8d,8c,d,e,8e,8e,e,d,8d,8d,2d,e,g,2g"},
      {"rests", "rests:d=16,o=5,b=140:c,p,d,p,e,2p,8p.,4g,4p,8f,4p.,2c"},
      {"low", "low:d=4,o=4,b=100:e,8d,8c,d,e,8e,8e,e,d,8d,8d,2d,e,g,2g"},
  };
  for (const Case& c : cases) {
    SourceImport result = import(c.name);
    ASSERT_EQ(result.songs.size(), 1u) << c.name;
    EXPECT_EQ(result.songs[0].text, c.portable);
    EXPECT_LT(result.songs[0].report->max_start_error_ms, 0.01) << c.name;
    import(c.name, as_written());
  }
  EXPECT_TRUE(says(import("low"), "moved up 1 octave"));
}

TEST_F(MidoImportTest, TheMelodyOfABandAndTheTopOfChords) {
  SourceImport band = import("band");
  ASSERT_EQ(band.songs.size(), 1u);
  EXPECT_EQ(band.voice->track_name, "Lead");
  EXPECT_EQ(band.other_voices.size(), 3u);
  EXPECT_EQ(band.songs[0].origin, "band.mid, track 5 \"Lead\", channel 4");
  EXPECT_EQ(parse_rtttl(band.songs[0].text).song.name, "Band");
  // At its own 120 beats a minute when any tempo may be written.
  EXPECT_EQ(import("band", as_written()).songs[0].text,
            "Band:d=4,o=5,b=120:e,8d,8c,d,e,8e,8e,e,d,8d,8d,2d,e,g,2g");
  SourceImport chords = import("chords");
  ASSERT_EQ(chords.songs.size(), 1u);
  EXPECT_EQ(chords.songs[0].text,
            "chords:d=8,o=5,b=112:e,p,d,c,d,p,e,p,e,e,e,p,d,p,d,d,d,4p.,e,p,g,p,g");
  EXPECT_TRUE(says(chords, "14 notes of chords left out"));
}

// The notes of a song, without its name: what two imports of one melody share.
std::string notes_of(const std::string& text) { return text.substr(text.find(':')); }

TEST_F(MidoImportTest, TheMelodyOfHymnsAndOfPianoPieces) {
  // Each file holds the hymn's soprano as its melody, in another setting.
  const std::string soprano = notes_of(import("hymn_named").songs.at(0).text);
  struct Case {
    const char* name;
    size_t track;
    int channel;
    const char* why;  // in the reason given
  } cases[] = {
      {"hymn_named", 2, 1, "a melody's name"},
      {"hymn_unnamed", 2, 1, "the highest line"},
      {"hymn_channels", 1, 1, "the highest line"},
      {"hymn_staves", 2, 1, "the highest line"},
      {"choir_and_piano", 2, 1, "higher than 75% of the others"},
      {"choir_and_piano_programs", 2, 1, "a melody's program"},
      {"piano_hands", 2, 1, "the highest line"},
      {"piano_one_voice", 2, 1, ""},
  };
  for (const Case& c : cases) {
    SourceImport result = import(c.name);
    ASSERT_EQ(result.songs.size(), 1u) << c.name;
    EXPECT_EQ(result.voice->track, c.track) << c.name;
    EXPECT_EQ(result.voice->channel, c.channel) << c.name;
    EXPECT_EQ(notes_of(result.songs[0].text), soprano) << c.name;
    EXPECT_TRUE(says(result, c.why)) << c.name;
  }
  // The reason is one line, and names the voice that came next.
  EXPECT_TRUE(says(import("hymn_unnamed"), "(score 12.3; next track 3, channel 2, 8.1)"));
  // Of chords, the top line; every note left out is named.
  SourceImport staves = import("hymn_staves");
  EXPECT_TRUE(says(staves,
                   "note 1 at 0.000 s, b4 (71): left out of a chord: note 2, d5, the "
                   "highest, is kept"));
  EXPECT_TRUE(says(staves,
                   "15 more notes not written as the source has them: 13 left out of "
                   "chords, 2 left out under a held note"));
}

TEST_F(MidoImportTest, TempoChangesTripletsAndPlayedTiming) {
  for (const char* name : {"tempo_changes", "triplets", "played"}) {
    for (const ImportOptions& options : {ImportOptions{}, as_written()}) {
      SourceImport result = import(name, options);
      ASSERT_EQ(result.songs.size(), 1u) << name;
      EXPECT_EQ(result.songs[0].report->notes_out, result.songs[0].report->notes_in) << name;
    }
  }
  // At the file's own tempo, the triplets miss the grid of 32nds by up to a third of a step.
  ImportOptions at_100;
  at_100.tempo = 100;
  SourceImport triplets = import("triplets", at_100);
  EXPECT_NEAR(triplets.songs[0].report->max_start_error_ms, 25, 0.1);
  // A tolerance of the playing's spread gives a tempo near its own and a shorter text.
  ImportOptions loose;
  loose.tolerance_ms = 40;
  SourceImport played = import("played", loose);
  EXPECT_EQ(parse_rtttl(played.songs[0].text).song.tempo, 125);
  EXPECT_LT(played.songs[0].text.size(), import("played").songs[0].text.size());
}

TEST_F(MidoImportTest, LongerThanAPlayerHolds) {
  SourceImport result = import("long");
  ASSERT_EQ(result.songs.size(), 1u);
  EXPECT_EQ(parse_rtttl(result.songs[0].text).song.notes.size(), PORTABLE_NOTE_LIMIT);
  EXPECT_EQ(result.songs[0].report->cut, 400 - PORTABLE_NOTE_LIMIT);
  EXPECT_TRUE(says(result, "note 256 at 21.250 s"));
  ImportOptions unlimited = as_written();
  unlimited.max_notes = 0;
  EXPECT_EQ(parse_rtttl(import("long", unlimited).songs[0].text).song.notes.size(), 400u);
}

TEST_F(MidoImportTest, FormatTwoIsRefused) {
  SourceImport result = import_source("format2.mid", bytes("format2"));
  EXPECT_TRUE(result.songs.empty());
  ASSERT_EQ(result.messages.size(), 1u);
  EXPECT_EQ(format_diagnostic(result.messages[0]),
            "format2.mid: byte 8: format 2 (independent sequences) is not read: only formats 0 "
            "and 1 are");
}

}  // namespace
}  // namespace songpack
