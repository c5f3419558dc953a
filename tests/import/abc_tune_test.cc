// Reading ABC: a case for each construct (abc_cases.h), the file's tunes and voices, what is
// told, what is refused, and the songs the import makes of them.
#include "import/abc_tune.h"

#include <gtest/gtest.h>

#include <cmath>

#include "import/abc_cases.h"
#include "import/abc_key.h"
#include "import/song_import.h"

namespace songpack {
namespace {

std::string tune_of(const AbcCase& c) { return "X:1\nT:case\n" + c.tune; }

TEST(AbcTuneTest, EachConstructPlaysItsNotes) {
  for (const AbcCase& c : abc_cases()) {
    std::vector<AbcTune> tunes = read_abc("case.abc", tune_of(c));
    ASSERT_EQ(tunes.size(), 1u) << c.construct;
    ASSERT_TRUE(tunes[0].ok) << c.construct << ": " << format_diagnostic(tunes[0].error);
    const std::vector<AbcNote>& notes = tunes[0].voices.at(0).notes;
    ASSERT_EQ(notes.size(), c.notes.size()) << c.construct;
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_EQ(notes[i].pitch, c.notes[i].pitch) << c.construct << ", note " << i + 1;
      EXPECT_NEAR(notes[i].start_us / 1000.0, c.notes[i].start_ms, 0.001)
          << c.construct << ", note " << i + 1;
      EXPECT_NEAR(notes[i].end_us / 1000.0, c.notes[i].end_ms, 0.001)
          << c.construct << ", note " << i + 1;
    }
  }
}

TEST(AbcTuneTest, KeysWithModesAndAccidentals) {
  struct Case {
    const char* key;
    std::array<int, 7> accidentals;  // c d e f g a b
  } cases[] = {
      {"C", {0, 0, 0, 0, 0, 0, 0}},
      {"G", {0, 0, 0, 1, 0, 0, 0}},
      {"Bb", {0, 0, -1, 0, 0, 0, -1}},
      {"Am", {0, 0, 0, 0, 0, 0, 0}},
      {"A minor", {0, 0, 0, 0, 0, 0, 0}},
      {"Ador", {0, 0, 0, 1, 0, 0, 0}},
      {"EMIX", {1, 0, 0, 1, 1, 0, 0}},
      {"C# locrian", {1, 0, 0, 1, 0, 0, 0}},
      {"Dphr", {0, 0, -1, 0, 0, 0, -1}},
      {"F lyd", {0, 0, 0, 0, 0, 0, 0}},
      {"D exp ^f _b", {0, 0, 0, 1, 0, 0, -1}},
      {"D =c", {0, 0, 0, 1, 0, 0, 0}},
      {"none", {0, 0, 0, 0, 0, 0, 0}},
      {"Hp", {1, 0, 0, 1, 0, 0, 0}},
      {"Cb", {-1, -1, -1, -1, -1, -1, -1}},
      {"C#", {1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    AbcKeyRead read = read_abc_key(c.key);
    EXPECT_EQ(read.key.accidentals, c.accidentals) << c.key;
    EXPECT_TRUE(read.ignored.empty()) << c.key << ": " << read.ignored;
  }
  AbcKeyRead read = read_abc_key("G clef=bass transpose=-12 octave=1 middle=d");
  EXPECT_EQ(read.key.transpose, -12);
  EXPECT_EQ(read.key.octave, 1);
  EXPECT_TRUE(read.ignored.empty()) << read.ignored;
  EXPECT_EQ(read_abc_key("G wobbly").ignored, "wobbly");
}

const char FILE_OF_TUNES[] =
    "%abc-2.1\n"
    "% a file of three tunes\n"
    "L:1/4\n"
    "\n"
    "X:1\n"
    "T:First\n"
    "T:Its second title\n"
    "M:2/4\n"
    "K:G\n"
    "{A}G A | B2 |]\n"
    "\n"
    "text between tunes is no tune\n"
    "\n"
    "X:2\n"
    "M:4/4\n"
    "Q:1/4=90\n"
    "V:T name=\"Tenor\"\n"
    "V:B name=\"Bass\"\n"
    "K:C\n"
    "V:T\n"
    "TC D & E F | G4 |]\n"
    "V:B\n"
    "C, D, E, F, | G,4 |]\n"
    "\n"
    "X:3\n"
    "T:Nothing to play\n"
    "K:C\n"
    "z4 | z4 |]\n"
    "X:4\n"
    "T:No key\n"
    "C D E F|\n";

TEST(AbcTuneTest, AFileOfTunesVoicesAndWhatIsTold) {
  std::vector<AbcTune> tunes = read_abc("tunes.abc", FILE_OF_TUNES);
  ASSERT_EQ(tunes.size(), 4u);
  const AbcTune& first = tunes[0];
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.number, "1");
  EXPECT_EQ(first.title, "First");
  EXPECT_EQ(first.line, 5u);
  // The file's L:1/4 holds for its tunes: quarter notes, 500 ms at the default 120.
  ASSERT_EQ(first.voices.size(), 1u);
  EXPECT_EQ(first.voices[0].id, "1");
  EXPECT_EQ(first.voices[0].notes.size(), 3u);
  EXPECT_EQ(first.voices[0].notes[1].start_us, 500000);
  EXPECT_EQ(first.tempos, std::vector<int>{120});
  ASSERT_EQ(first.messages.size(), 1u);
  EXPECT_EQ(format_diagnostic(first.messages[0]),
            "tunes.abc:10:1: note: 1 grace note left out: each note they ornament keeps its "
            "whole length [abc-grace]");

  const AbcTune& second = tunes[1];
  ASSERT_TRUE(second.ok);
  ASSERT_EQ(second.voices.size(), 2u);
  EXPECT_EQ(second.voices[0].id, "T");
  EXPECT_EQ(second.voices[0].name, "Tenor");
  EXPECT_EQ(second.voices[1].name, "Bass");
  // The overlay is left out to the bar's end: C D, then G.
  EXPECT_EQ(second.voices[0].notes.size(), 3u);
  EXPECT_EQ(second.voices[1].notes[0].pitch, 48);
  EXPECT_EQ(second.tempos, std::vector<int>{90});
  std::vector<std::string> said;
  for (const Diagnostic& message : second.messages) said.push_back(format_diagnostic(message));
  EXPECT_EQ(said, (std::vector<std::string>{
                      "tunes.abc:21:6: warning: a voice overlay (&) left out to the bar's end "
                      "[abc-overlay]",
                      "tunes.abc:21:1: note: 1 ornament (trills, rolls, mordents, turns, "
                      "fermatas) played as plain notes [abc-ornament]"}));

  EXPECT_FALSE(tunes[2].ok);
  EXPECT_EQ(format_diagnostic(tunes[2].error), "tunes.abc:25: tune 3 has no notes");
  EXPECT_FALSE(tunes[3].ok);
  EXPECT_EQ(format_diagnostic(tunes[3].error),
            "tunes.abc:29: tune 4 has no K: line, which ends the header");
}

TEST(AbcTuneTest, RepeatsThatNeverEndAreBounded) {
  // Each repeat end sends the play back once; a file of many of them stays bounded.
  std::string body;
  for (int i = 0; i < 2000; ++i) body += "|: C D E F :: ";
  std::vector<AbcTune> tunes = read_abc("many.abc", "X:1\nL:1/8\nK:C\n" + body + "\n");
  ASSERT_TRUE(tunes.at(0).ok);
  EXPECT_EQ(tunes[0].voices[0].notes.size(), 2000u * 8);
}

TEST(AbcTuneTest, KnownByItsNameOrItsFirstLine) {
  EXPECT_TRUE(looks_like_abc("Reels.ABC", ""));
  EXPECT_TRUE(looks_like_abc("tunes.txt", "% from a session\nX: 12\nT:x\nK:C\nC|\n"));
  EXPECT_TRUE(looks_like_abc("tunes", "%abc-2.1\n"));
  // A ring tone named X is no tune.
  EXPECT_FALSE(looks_like_abc("tones.txt", "X:d=4,o=5,b=100:c\n"));
  EXPECT_FALSE(looks_like_abc("tones.txt", "Tune:d=4,o=5,b=100:c\nX:1\n"));
}

TEST(AbcTuneTest, TunesBecomeSongsAsMidiFilesDo) {
  SourceImport source = import_source("tunes.abc", FILE_OF_TUNES);
  EXPECT_FALSE(source.midi);
  ASSERT_EQ(source.songs.size(), 2u);
  // Quarters at 120 are dotted eighths at 90, a classic tempo that holds them exactly.
  EXPECT_EQ(source.songs[0].text, "First:d=8,o=4,b=90:g.,a.,4b.");
  EXPECT_EQ(source.songs[0].origin, "tunes.abc, tune 1, voice 1");
  EXPECT_EQ(source.songs[0].line, 5u);
  // Of the tenor and the bass, the tenor is the higher, and its name says harmony less than
  // the bass's... both say harmony: the height decides.
  EXPECT_EQ(source.songs[1].origin, "tunes.abc, tune 2, voice T \"Tenor\"");
  EXPECT_EQ(source.songs[1].text.substr(0, source.songs[1].text.find(':')), "tunes 2");
  bool told_voice = false, refused_three = false;
  for (const Diagnostic& message : source.messages) {
    if (format_diagnostic(message) ==
        "tunes.abc:14: note: took voice T \"Tenor\": 3 notes, c4 to g4, 100% one at a time") {
      told_voice = true;
    }
    if (message.severity == Severity::Error && message.line == 25) refused_three = true;
  }
  EXPECT_TRUE(told_voice);
  EXPECT_TRUE(refused_three);
  // The other voice when asked for, by its id or its number.
  for (const char* voice : {"B", "2"}) {
    ImportOptions options;
    options.abc_voice = voice;
    SourceImport bass = import_source("tunes.abc", FILE_OF_TUNES, options);
    ASSERT_EQ(bass.songs.size(), 1u) << voice;  // tune 1 has no voice B or 2
    EXPECT_EQ(bass.songs[0].origin, "tunes.abc, tune 2, voice B \"Bass\"");
    bool no_voice = false;
    for (const Diagnostic& message : bass.messages) {
      if (message.text == "tune 1 has no voice " + std::string(voice) + ": its voices are 1") {
        no_voice = true;
      }
    }
    EXPECT_TRUE(no_voice) << voice;
  }
}

}  // namespace
}  // namespace songpack
