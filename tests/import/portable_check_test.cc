#include "import/portable_check.h"

#include <gtest/gtest.h>

#include "import/portable_rewrite.h"
#include "import/song_text.h"

namespace songpack {
namespace {

std::string many_notes(size_t count) {
  std::string text = "long:d=4,o=5,b=100:";
  for (size_t i = 0; i < count; ++i) text += i ? ",c" : "c";
  return text;
}

TEST(PortableCheckTest, EachRuleAtItsByte) {
  struct Case {
    std::string text;
    PortableRule rule;
    size_t position;
    size_t count;
  } cases[] = {
      {"x:d=4,o=5,b=100:c.6", PortableRule::DotBeforeOctave, 17, 1},
      {"x:d=4,o=5,b=100:c.6,d#.5,e", PortableRule::DotBeforeOctave, 17, 2},
      {"x:d=4,o=5,b=100:c8", PortableRule::OctaveOutside, 17, 1},
      {"x:d=4,o=8,b=100:c", PortableRule::OctaveOutside, 6, 1},
      {"x:d=4,o=5,b=100:c, e", PortableRule::Blank, 18, 1},
      {" x:d=4,o=5,b=100:c", PortableRule::Blank, 0, 1},
      {"x:d=4,o=5,b=100:C,E", PortableRule::Capital, 16, 2},
      {"x:D=4,o=5,b=100:c", PortableRule::Capital, 2, 1},
      {"x:o=5,d=4,b=100:c", PortableRule::SettingsOrder, 2, 1},
      {"x:d=4,b=100:c", PortableRule::SettingMissing, 2, 1},
      {"x::c", PortableRule::SettingMissing, 2, 1},
      {"x:d=4,o=5,b=100:h,c,h", PortableRule::LetterH, 16, 2},
      {"x:d=4,o=5,b=120:c", PortableRule::TempoNotClassic, 10, 1},
      {"x:d=4,o=5,b=285:c", PortableRule::TempoOver255, 10, 1},
      {"ABCDEFGHIJKL:d=4,o=5,b=100:c", PortableRule::NameLength, 10, 1},
      {many_notes(256), PortableRule::TooManyNotes, 19 + 2 * 255, 1},
      // Refused by the parser: the note is where it stops.
      {"x:d=4,o=5,b=100:c_", PortableRule::SharpForm, 17, 1},
      {"x:d=4,o=5,b=100:e#", PortableRule::SharpForm, 17, 1},
      {"x:d=4,o=5,b=100:64c", PortableRule::DurationOutside, 16, 1},
      {"x:d=64,o=5,b=100:c", PortableRule::DurationOutside, 4, 1},
      {"x:d=4,o=5,b=100:c3", PortableRule::OctaveOutside, 17, 1},
      {"x:d=4,o=9,b=100:c", PortableRule::OctaveOutside, 8, 1},
      {"x:d=4,o=5,b=20:c", PortableRule::TempoOutside, 12, 1},
      {"x:d=4,o=5,b=100:c;", PortableRule::NotParsed, 17, 1},
  };
  for (const Case& c : cases) {
    PortableCheck check = check_portable(c.text);
    const PortableNote* found = nullptr;
    for (const PortableNote& note : check.notes) {
      if (note.rule == c.rule) found = &note;
    }
    ASSERT_NE(found, nullptr) << c.text << ": no " << rule_name(c.rule);
    EXPECT_EQ(found->position, c.position) << c.text << ": " << found->what;
    EXPECT_EQ(found->count, c.count) << c.text;
    EXPECT_FALSE(found->what.empty());
  }
}

TEST(PortableCheckTest, ThePortableFormRaisesNoNote) {
  const std::string texts[] = {
      "tune:d=4,o=5,b=100:c,8e6.,p,16g#,2a#4",
      "x:d=32,o=7,b=25:c,p.,a#4",
      "Old House:d=4,o=5,b=112:2a4,2e",  // blanks in the name are the name's
      "ABCDEFGHIJ:d=4,o=5,b=250:c",
      many_notes(255),
  };
  for (const std::string& text : texts) {
    PortableCheck check = check_portable(text);
    EXPECT_TRUE(check.parsed) << text;
    for (const PortableNote& note : check.notes) {
      ADD_FAILURE() << text << ": " << rule_name(note.rule) << " at " << note.position << ": "
                    << note.what;
    }
  }
}

TEST(PortableRewriteTest, WhatChangesAndWhatStays) {
  struct Case {
    const char* text;
    const char* portable;
    std::vector<PortableRule> changes;
  } cases[] = {
      {"Tune : D=4, O=5, B=100 : C, E.6, h",
       "Tune:d=4,o=5,b=100:c,e6.,b",
       {PortableRule::Blank, PortableRule::Capital, PortableRule::DotBeforeOctave,
        PortableRule::LetterH}},
      {"x:b=100,o=6:c,d", "x:d=4,o=6,b=100:c,d", {PortableRule::SettingMissing}},
      {"x:b=100,o=6,d=8:c,d", "x:d=8,o=6,b=100:c,d", {PortableRule::SettingsOrder}},
      {"A very long name:d=4,o=5,b=100:c",
       "A very lon:d=4,o=5,b=100:c",
       {PortableRule::NameLength}},
      // Halved and every value doubled: the same lengths.
      {"x:d=4,o=5,b=280:c,8d,2e", "x:d=8,o=5,b=140:c,16d,4e", {PortableRule::TempoOver255}},
      // A 32nd cannot double: the nearest classic tempo, slower.
      {"x:d=32,o=5,b=300:c", "x:d=32,o=5,b=250:c", {PortableRule::TempoOver255}},
      {"x:d=4,o=5,b=120:c", "x:d=4,o=5,b=125:c", {PortableRule::TempoNotClassic}},
      // Octave 8 and no octave 4: the whole song moves down.
      {"x:d=4,o=7,b=100:c,c8,c6", "x:d=4,o=6,b=100:c,c7,c5", {PortableRule::OctaveOutside}},
      // With octave 4 there, only the notes of octave 8.
      {"x:d=4,o=7,b=100:c4,c8", "x:d=4,o=7,b=100:c4,c", {PortableRule::OctaveOutside}},
  };
  for (const Case& c : cases) {
    PortableRewrite rewrite = rewrite_portable(c.text);
    ASSERT_TRUE(rewrite.ok) << c.text;
    EXPECT_EQ(rewrite.text, c.portable) << c.text;
    std::vector<PortableRule> rules;
    for (const PortableChange& change : rewrite.changes) rules.push_back(change.rule);
    std::sort(rules.begin(), rules.end());
    std::vector<PortableRule> want = c.changes;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(rules, want) << c.text;
    EXPECT_TRUE(check_portable(rewrite.text).notes.empty()) << rewrite.text;
  }
}

TEST(PortableRewriteTest, SpeedChangesAreSaid) {
  PortableRewrite rewrite = rewrite_portable("x:d=4,o=5,b=120:c");
  ASSERT_EQ(rewrite.changes.size(), 1u);
  EXPECT_EQ(rewrite.changes[0].what, "b=120 became b=125: the song plays 4% faster");
  rewrite = rewrite_portable("x:d=4,o=5,b=280:c");
  EXPECT_EQ(rewrite.changes[0].what,
            "b=280 became b=140, every note's duration value doubled: the song plays at the "
            "speed it had");
}

TEST(PortableRewriteTest, TheLimitEndsALongSong) {
  PortableRewrite rewrite = rewrite_portable(many_notes(300), 255);
  ASSERT_TRUE(rewrite.ok);
  EXPECT_EQ(parse_rtttl(rewrite.text).song.notes.size(), 255u);
  ASSERT_EQ(rewrite.changes.size(), 1u);
  EXPECT_EQ(rewrite.changes[0].rule, PortableRule::TooManyNotes);
  EXPECT_NE(rewrite.changes[0].what.find("the other 45"), std::string::npos);
}

TEST(PortableRewriteTest, RefusedTextsStayRefused) {
  PortableRewrite rewrite = rewrite_portable("x:d=4,o=5,b=100:c_");
  EXPECT_FALSE(rewrite.ok);
  EXPECT_EQ(rewrite.error.position, 17u);
}

TEST(SongTextTest, SizeAndDefaults) {
  RtttlParse parse = parse_rtttl("x:d=4,o=5,b=100:16c6,16d6.,16e6,p,4f#5.,32p");
  ASSERT_TRUE(parse.ok);
  RtttlSong song = parse.song;
  choose_defaults(&song);
  EXPECT_EQ(song.default_duration, 16);
  EXPECT_EQ(song.default_octave, 6);
  EXPECT_EQ(song_text(song), "x:d=16,o=6,b=100:c,d.,e,4p,4f#5.,32p");
  EXPECT_EQ(song_text_size(song), song_text(song).size());
  // Of octaves equally short, the one that leaves no dotted note with an octave digit.
  parse = parse_rtttl("x:d=4,o=5,b=100:c5,d5,e6.,f6.");
  song = parse.song;
  choose_defaults(&song);
  EXPECT_EQ(song_text(song), "x:d=4,o=6,b=100:c5,d5,e.,f.");
  EXPECT_EQ(nearest_classic_tempo(120), 125);
  EXPECT_EQ(nearest_classic_tempo(900), 250);
  EXPECT_EQ(nearest_classic_tempo(900, 900), 900);
  EXPECT_EQ(cut_name("abcdefghi\xC3\xA9", 10), "abcdefghi");
  // A song's name cut ends in no blank or punctuation, so that the check passes it.
  struct Case {
    const char* name;
    const char* cut;
  } cases[] = {{"Castle on the Hill", "Castle on"},
               {"The Hag's Favourite", "The Hag's"},
               {"Jig, Reel, Air", "Jig, Reel"},
               {"abcdefghi\xC3\xA9t\xC3\xA9", "abcdefghi"},
               {"!!!!!!!!!!!!", "song"},
               {"Hey Jude!!", "Hey Jude!!"}};
  for (const Case& c : cases) EXPECT_EQ(cut_song_name(c.name, 10), c.cut) << c.name;
  PortableRewrite rewrite = rewrite_portable("The Hag's Favourite:d=4,o=5,b=100:c");
  EXPECT_EQ(rewrite.text, "The Hag's:d=4,o=5,b=100:c");
  EXPECT_TRUE(check_portable(rewrite.text).notes.empty());
}

}  // namespace
}  // namespace songpack
