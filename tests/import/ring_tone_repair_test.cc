// Ring tones as people write them: each repair, the text it gives and what it tells; the
// refusals where no reading is sure; and writing-only faults put into valid songs, which
// the repair must take back to the very notes.
#include "import/ring_tone_repair.h"

#include <gtest/gtest.h>

#include <random>

#include "notation/rtttl.h"

namespace songpack {
namespace {

std::vector<std::string> rules(const RepairedSong& song) {
  std::vector<std::string> names;
  for (const Repair& repair : song.repairs) names.push_back(repair.rule);
  return names;
}

TEST(RingToneRepairTest, EachRepairGivesTheTextAndSaysItsRule) {
  struct Case {
    const char* text;
    const char* portable;            // the text in the portable form
    const char* as_is;               // and as written, only what the parser refuses repaired
    std::vector<std::string> rules;  // in the portable form, by place
  } cases[] = {
      {"a:d=4,o=5,b=100:c,e,", "a:d=4,o=5,b=100:c,e", "a:d=4,o=5,b=100:c,e", {"trailing-comma"}},
      {"a:d=4,o=5,b=100:c,,e", "a:d=4,o=5,b=100:c,e", "a:d=4,o=5,b=100:c,e", {"doubled-comma"}},
      {"a:d=4,o=5,b=100,:c", "a:d=4,o=5,b=100:c", "a:d=4,o=5,b=100:c", {"trailing-comma"}},
      {"a:d=4,o=5,b=100:8a_5,c_",
       "a:d=4,o=5,b=100:8a#5,c#",
       "a:d=4,o=5,b=100:8a#5,c#",
       {"underscore-sharp"}},
      {"a:d=4,o=5,b=100:e#,b#,e#6,h#",
       "a:d=4,o=5,b=100:f,c6,f6,c6",
       "a:d=4,o=5,b=100:f,c6,f6,c6",
       {"e-sharp", "b-sharp"}},
      {"a:d=4,o=5,b=100:eb,cb,8bb6",
       "a:d=4,o=5,b=100:d#,b4,8a#6",
       "a:d=4,o=5,b=100:d#,b4,8a#6",
       {"flat"}},
      // Octaves 3 to 7: moving the song leaves as many outside 4 to 7 as not moving it, so
      // the low note moves alone; as written, octaves 4 to 8 hold the song moved up.
      {"a:d=4,o=5,b=100:c3,e,g7",
       "a:d=4,o=5,b=100:c4,e,g7",
       "a:d=4,o=6,b=100:c4,e,g8",
       {"octave-outside"}},
      // Octaves 3 and 8, in the portable form: the song moves up, and the top note down alone.
      {"a:d=4,o=5,b=100:c3,g8",
       "a:d=4,o=6,b=100:c4,g7",
       "a:d=4,o=5,b=100:c4,g8",
       {"octave-outside", "octave-outside"}},
      {"a:d=4,o=3,b=100:c,e", "a:d=4,o=4,b=100:c,e", "a:d=4,o=4,b=100:c,e", {"octave-outside"}},
      {"a:d=4,o=5,b=100:8p3,c", "a:d=4,o=5,b=100:8p,c", "a:d=4,o=5,b=100:8p,c", {"pause-octave"}},
      {"a:d=4,o=5,b=100:3c,64e",
       "a:d=4,o=5,b=100:4c.,32e",
       "a:d=4,o=5,b=100:4c.,32e",
       {"duration-outside"}},
      {"a:d=3,o=5,b=100:c", "a:d=4,o=5,b=100:c", "a:d=4,o=5,b=100:c", {"duration-outside"}},
      {"a:d=4,o=5,b=1000:c", "a:d=4,o=5,b=900:c", "a:d=4,o=5,b=900:c", {"tempo-outside"}},
      {"a:d=4,o=0,b=0:c",
       "a:d=4,o=6,b=63:c",
       "a:d=4:c",
       {"setting-missing", "setting-zero", "setting-zero"}},
      {"a:d=4,d=4,o=5,b=100:c", "a:d=4,o=5,b=100:c", "a:d=4,o=5,b=100:c", {"setting-again"}},
      {"a:d=4,o=5,b=100,l=15:c", "a:d=4,o=5,b=100:c", "a:d=4,o=5,b=100:c", {"setting-unknown"}},
      {"a:b=100,o=5,d=8:c", "a:d=8,o=5,b=100:c", "a:b=100,o=5,d=8:c", {"settings-order"}},
      {"a:o=5:c", "a:d=4,o=5,b=63:c", "a:o=5:c", {"setting-missing"}},
      {"a:c,e", "a:d=4,o=6,b=63:c,e", "a:d=4,o=6,b=63:c,e", {"settings-missing"}},
      {"A: B:d=4,o=5,b=100:c", "A- B:d=4,o=5,b=100:c", "A- B:d=4,o=5,b=100:c", {"name-colon"}},
      {"a:D=4,O=5,B=100:C,8E", "a:d=4,o=5,b=100:c,8e", "a:D=4,O=5,B=100:C,8E", {"capital"}},
      {"a:d=4,o=5,b=100:c, 8e", "a:d=4,o=5,b=100:c,8e", "a:d=4,o=5,b=100:c, 8e", {"blank"}},
      {"a:d=4,o=5,b=100:c,8 e", "a:d=4,o=5,b=100:c,8e", "a:d=4,o=5,b=100:c,8e", {"blank"}},
      {"a:d = 4,o=5,b=100:c", "a:d=4,o=5,b=100:c", "a:d=4,o=5,b=100:c", {"blank"}},
      {"a:d=4,o=5,b=100:h,c.6",
       "a:d=4,o=5,b=100:b,c6.",
       "a:d=4,o=5,b=100:h,c.6",
       {"letter-h", "dot-before-octave"}},
  };
  for (const Case& c : cases) {
    RepairedSong portable = repair_ring_tone(c.text);
    ASSERT_TRUE(portable.ok) << c.text << ": " << portable.error;
    EXPECT_EQ(portable.text, c.portable) << c.text;
    EXPECT_EQ(rules(portable), c.rules) << c.text;
    EXPECT_TRUE(parse_rtttl(portable.text).ok) << portable.text;
    RepairOptions as_is;
    as_is.portable = false;
    RepairedSong written = repair_ring_tone(c.text, as_is);
    ASSERT_TRUE(written.ok) << c.text << ": " << written.error;
    EXPECT_EQ(written.text, c.as_is) << c.text;
    EXPECT_TRUE(parse_rtttl(written.text).ok) << written.text;
  }
}

TEST(RingToneRepairTest, WhatARepairSays) {
  RepairedSong song = repair_ring_tone("Tune:d=4,o=5,b=100:8a_5,c_,2g,");
  ASSERT_EQ(song.repairs.size(), 2u);
  EXPECT_EQ(describe(song.repairs[0]),
            "\"8a_5\" written \"8a#5\", and 1 more: '_' is no sharp of the notation: '#' "
            "[underscore-sharp]");
  EXPECT_EQ(song.repairs[0].position, 19u);
  EXPECT_FALSE(song.repairs[0].changes_music);
  EXPECT_EQ(describe(song.repairs[1]),
            "\",\" left out: a comma after the last note [trailing-comma]");
  // What changes the music says by how much.
  song = repair_ring_tone("x:d=4,o=5,b=100:3c,64e,6g.");
  ASSERT_EQ(song.repairs.size(), 1u);
  EXPECT_TRUE(song.repairs[0].changes_music);
  EXPECT_EQ(describe(song.repairs[0]),
            "\"3c\" written \"4c.\", and 2 more: a duration of 3 is none the notation has: the "
            "nearest length, 100 ms longer; the song 138 ms longer in all [duration-outside]");
  song = repair_ring_tone("x:d=4,o=5,b=1000:c");
  EXPECT_EQ(song.repairs[0].why, "a tempo of 1000 is outside 25 to 900: the song plays 10% slower");
  song = repair_ring_tone("x:d=4,o=3,b=100:c,e");
  EXPECT_EQ(describe(song.repairs[0]),
            "\"o=3\" written \"o=4\", and 1 more: the song moved up 1 octave: the octaves players "
            "have are 4 to 7 [octave-outside]");
}

TEST(RingToneRepairTest, OctavesLeftOutBecomePausesOfTheirLength) {
  RepairOptions omit;
  omit.octave_fit = OctaveFit::Omit;
  RepairedSong song = repair_ring_tone("a:d=4,o=5,b=100:c3,8g8,e", omit);
  ASSERT_TRUE(song.ok);
  // The song moves up an octave, which leaves the g above octave 7: it becomes a pause.
  EXPECT_EQ(song.text, "a:d=4,o=6,b=100:c4,8p,e");
  RepairedSong kept = repair_ring_tone("a:d=4,o=5,b=100:c3,8g8,e");
  EXPECT_EQ(kept.text, "a:d=4,o=6,b=100:c4,8g7,e");
}

TEST(RingToneRepairTest, RefusedWhereNoReadingIsSure) {
  struct Case {
    const char* text;
    size_t position;
    const char* says;
  } cases[] = {
      {"just words", 10, "expected ':' after the name"},
      {":d=4:c", 0, "expected a name"},
      {"a:d=4,o=5,b=100", 15, "no notes after the settings"},
      {"a:d=4,o=5,b=100:", 16, "no notes after the settings"},
      {"a:d=4,o=5,b=100:c,x", 18, "found 'x'"},
      {"a:d=4,o=5,b=100:c,0e", 18, "a duration of 0"},
      {"a:d=4,o=5,b=100:c,12345e", 18, "more than four digits"},
      {"a:d=4,d=8:c", 6, "given twice, as 4 and 8"},
      {"a:d=x:c", 4, "d= takes a number"},
      {"a:d4,o=5:c", 2, "a letter, '=' and a number"},
      {"a:d=4,o=5,b=100:c..", 18, "two dots"},
      {"a:d=4,o=5,b=100:c56", 17, "two digits"},
      {"a:d=4,o=5,b=100:p#", 17, "a pause has no sharp"},
      {"a:d=4,o=5,b=100:c;", 17, "expected ',' after the note, found ';'"},
  };
  for (const Case& c : cases) {
    RepairedSong song = repair_ring_tone(c.text);
    EXPECT_FALSE(song.ok) << c.text << " gave " << song.text;
    EXPECT_EQ(song.error_position, c.position) << c.text << ": " << song.error;
    EXPECT_NE(song.error.find(c.says), std::string::npos) << c.text << ": " << song.error;
  }
}

// A valid song's notes: what a writing-only fault must not change.
std::vector<std::tuple<int, bool, int, int>> music(const std::string& text) {
  RtttlParse parse = parse_rtttl(text);
  EXPECT_TRUE(parse.ok) << text;
  std::vector<std::tuple<int, bool, int, int>> notes;
  for (const RtttlNote& note : parse.song.notes) {
    notes.push_back(
        {note.duration, note.dotted, note.semitone, note.semitone < 0 ? 0 : note.octave});
  }
  return notes;
}

TEST(RingToneRepairTest, FaultsOfWritingAloneKeepTheMusic) {
  const char* letters[] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b", "p"};
  std::mt19937 random(26);
  for (int round = 0; round < 400; ++round) {
    // A song of octaves 4 to 7, in the portable form.
    std::string song = "Song:d=4,o=5,b=100:";
    std::string faulty = "Song:d=4,o=5,b=100:";
    std::vector<std::string> faults;
    int notes = 1 + static_cast<int>(random() % 12);
    for (int n = 0; n < notes; ++n) {
      int duration = 1 << (random() % 6);
      int letter = static_cast<int>(random() % 13);
      int octave = 4 + static_cast<int>(random() % 4);
      bool dotted = random() % 4 == 0;
      std::string note = (random() % 2 ? std::to_string(duration) : "") + letters[letter];
      std::string digit = letter < 12 && random() % 2 ? std::to_string(octave) : "";
      song += (n ? "," : "") + note + digit + (dotted ? "." : "");
      // The same note as a public collection may write it.
      std::string written = note;
      switch (random() % 6) {
        case 0:  // '_' for '#'
          if (written.back() == '#') written.back() = '_';
          break;
        case 1:  // a capital
          for (char& c : written)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          break;
        case 2:  // a flat for the sharp below
          if (written.back() == '#') {
            static const std::string NEXT = "cdefgab";
            char base = written[written.size() - 2];
            written.pop_back();
            written.back() = NEXT[(NEXT.find(base) + 1) % 7];
            written += 'b';
          }
          break;
        case 3:  // f as e#
          if (written.back() == 'f') {
            written.back() = 'e';
            written += '#';
          }
          break;
        case 4:  // blanks
          written = " " + written + " ";
          break;
      }
      faulty += (n ? "," : "") + written + digit + (dotted ? "." : "");
    }
    if (random() % 3 == 0) faulty += ",";
    if (random() % 3 == 0) faulty.replace(5, 13, "b=100, D=4,o=5");
    RepairedSong repaired = repair_ring_tone(faulty);
    ASSERT_TRUE(repaired.ok) << faulty << ": " << repaired.error;
    EXPECT_EQ(music(repaired.text), music(song)) << faulty << " -> " << repaired.text;
    for (const Repair& repair : repaired.repairs) EXPECT_FALSE(repair.changes_music) << faulty;
    RepairOptions as_is;
    as_is.portable = false;
    RepairedSong written = repair_ring_tone(faulty, as_is);
    ASSERT_TRUE(written.ok) << faulty;
    EXPECT_EQ(music(written.text), music(song)) << faulty << " -> " << written.text;
  }
}

}  // namespace
}  // namespace songpack
