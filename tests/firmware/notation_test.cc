// The notation core's grammar: the texts it takes, the notes it reads, and the first error
// of those it refuses, with its code, position and message.
#include <gtest/gtest.h>

#include <string>

#include "firmware_test_support.h"
#include "songlib_byte_source.h"
#include "songlib_notation.h"

namespace songpack {
namespace {

TEST(NotationTest, ValidTexts) {
  struct Case {
    std::string text;
    size_t notes;
    uint32_t first_blank;
  } cases[] = {
      {"tune:d=4,o=5,b=100:c", 1, SONGLIB_NOTATION_NONE},
      {"Haunt House:d=4,o=5,b=108:2a4,2e,2d#,2b4", 4, SONGLIB_NOTATION_NONE},
      {"x::c", 1, SONGLIB_NOTATION_NONE},                           // every setting left out
      {"x:b=63,o=6,d=8:p", 1, SONGLIB_NOTATION_NONE},               // in any order
      {"x:D=4,O=5,B=900:C#,8A#6.,H,G.", 4, SONGLIB_NOTATION_NONE},  // either case
      {"x:d=32,o=4,b=25:32p.,1c8,16f#.4", 3, SONGLIB_NOTATION_NONE},
      {"x:d=0001:c", 1, SONGLIB_NOTATION_NONE},  // four digits, leading zeros and all
      {"  x:d=4,o=5,b=100:  c,e", 2, 0},
      {"x : d = 4 , o=5 :c , e ", 2, 1},  // a blank after the name is found at the ':'
      {"x:d=4\t:c", 1, 5},
      {"x::c,\td", 2, 5},
      {std::string("a\0b::c", 6), 1, SONGLIB_NOTATION_NONE},  // a name may hold any byte
  };
  for (const Case& c : cases) {
    NotationRead read = read_notation(c.text);
    ASSERT_EQ(read.end, SONGLIB_NOTATION_END) << c.text << ": " << read.message;
    EXPECT_EQ(read.notes.size(), c.notes) << c.text;
    EXPECT_EQ(read.first_blank, c.first_blank) << c.text;
    EXPECT_FALSE(read.pulled_after_end) << c.text;
    EXPECT_EQ(read.pulls, c.text.size() + 1) << c.text;  // every byte once, then the end
  }
}

TEST(NotationTest, NotesAndSettingsAsParsed) {
  NotationRead read = read_notation("tune:d=8,o=6,b=120:c,4d#5.,p,16h.,a7");
  ASSERT_EQ(read.end, SONGLIB_NOTATION_END) << read.message;
  EXPECT_EQ(read.header.name_start, 0u);
  EXPECT_EQ(read.header.name_end, 4u);
  EXPECT_EQ(read.header.duration, 8);
  EXPECT_EQ(read.header.octave, 6);
  EXPECT_EQ(read.header.tempo, 120);
  struct Want {
    int duration;
    int dotted;
    int semitone;
    int octave;
    uint32_t position;
    uint32_t frequency_chz;
  } want[] = {{8, 0, 0, 6, 19, 104650},
              {4, 1, 3, 5, 21, 62225},
              {8, 0, -1, 6, 27, 0},
              {16, 1, 11, 6, 29, 197553},
              {8, 0, 9, 7, 34, 352000}};
  ASSERT_EQ(read.notes.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const songlib_note& note = read.notes[i];
    EXPECT_EQ(note.duration, want[i].duration) << i;
    EXPECT_EQ(note.dotted, want[i].dotted) << i;
    EXPECT_EQ(note.semitone, want[i].semitone) << i;
    EXPECT_EQ(note.octave, want[i].octave) << i;
    EXPECT_EQ(note.position, want[i].position) << i;
    EXPECT_EQ(note.frequency_chz, want[i].frequency_chz) << i;
  }
  EXPECT_EQ(read.notes[0].length_us, 250000u);
  EXPECT_EQ(read.notes[1].length_us, 750000u);
}

TEST(NotationTest, DefaultsWhenSettingsAreMissing) {
  NotationRead read = read_notation("x::c");
  ASSERT_EQ(read.end, SONGLIB_NOTATION_END);
  EXPECT_EQ(read.notes[0].duration, 4);
  EXPECT_EQ(read.notes[0].octave, 6);
  EXPECT_EQ(read.header.tempo, 63);
}

TEST(NotationTest, TheNameWithoutTheBlanksAroundIt) {
  NotationRead read = read_notation(" \tHaunt House \t::c");
  ASSERT_EQ(read.end, SONGLIB_NOTATION_END);
  EXPECT_EQ(read.header.name_start, 2u);
  EXPECT_EQ(read.header.name_end, 13u);
  EXPECT_EQ(read.first_blank, 0u);
}

TEST(NotationTest, FirstErrorWithItsCodePositionAndMessage) {
  struct Case {
    std::string text;
    songlib_notation_code code;
    uint32_t position;
    const char* message;
  } cases[] = {
      {"", SONGLIB_NOTATION_ERROR_NAME, 0, "expected a name, found the end of the text"},
      {":d=4:c", SONGLIB_NOTATION_ERROR_NAME, 0, "expected a name, found ':'"},
      {"   :c", SONGLIB_NOTATION_ERROR_NAME, 3, "expected a name, found ':'"},
      {"tune", SONGLIB_NOTATION_ERROR_NAME_END, 4,
       "expected ':' after the name, found the end of the text"},
      {"x  ", SONGLIB_NOTATION_ERROR_NAME_END, 3,
       "expected ':' after the name, found the end of the text"},
      {"x:q=4:c", SONGLIB_NOTATION_ERROR_SETTING, 2, "expected a setting: d=, o= or b=, found 'q'"},
      {"x:d=4,:c", SONGLIB_NOTATION_ERROR_SETTING, 6,
       "expected a setting: d=, o= or b=, found ':'"},
      {"x:d4:c", SONGLIB_NOTATION_ERROR_EQUALS, 3, "expected '=' after d, found '4'"},
      {"x:B 4:c", SONGLIB_NOTATION_ERROR_EQUALS, 4, "expected '=' after b, found '4'"},
      {"x:d=3:c", SONGLIB_NOTATION_ERROR_DEFAULT_DURATION, 4,
       "expected a duration of 1, 2, 4, 8, 16 or 32 after d=, found '3'"},
      {"x:d=00001:c", SONGLIB_NOTATION_ERROR_DEFAULT_DURATION, 4,
       "expected a duration of 1, 2, 4, 8, 16 or 32 after d=, found '0'"},
      {"x:d=:c", SONGLIB_NOTATION_ERROR_DEFAULT_DURATION, 4,
       "expected a duration of 1, 2, 4, 8, 16 or 32 after d=, found ':'"},
      {"x:o=9:c", SONGLIB_NOTATION_ERROR_DEFAULT_OCTAVE, 4,
       "expected an octave from 4 to 8 after o=, found '9'"},
      {"x:b=12345:c", SONGLIB_NOTATION_ERROR_TEMPO, 4,
       "expected a tempo from 25 to 900 beats per minute after b=, found '1'"},
      {"x:b=24:c", SONGLIB_NOTATION_ERROR_TEMPO, 4,
       "expected a tempo from 25 to 900 beats per minute after b=, found '2'"},
      {"x:d=4,d=8:c", SONGLIB_NOTATION_ERROR_SETTING_AGAIN, 6,
       "expected each setting once, but d= comes again, found 'd'"},
      {"x:o=4,O=8:c", SONGLIB_NOTATION_ERROR_SETTING_AGAIN, 6,
       "expected each setting once, but o= comes again, found 'O'"},
      {"x:d=4;c", SONGLIB_NOTATION_ERROR_SETTING_END, 5,
       "expected ',' or ':' after a setting, found ';'"},
      {"x:d=4", SONGLIB_NOTATION_ERROR_SETTING_END, 5,
       "expected ',' or ':' after a setting, found the end of the text"},
      {"x::", SONGLIB_NOTATION_ERROR_NOTE, 3,
       "expected a note: a to g, h, or p for a pause, found the end of the text"},
      {"x::c,", SONGLIB_NOTATION_ERROR_NOTE, 5,
       "expected a note: a to g, h, or p for a pause, found the end of the text"},
      {"x::c,,d", SONGLIB_NOTATION_ERROR_NOTE, 5,
       "expected a note: a to g, h, or p for a pause, found ','"},
      {"x::3c", SONGLIB_NOTATION_ERROR_NOTE_DURATION, 3,
       "expected a note, or a duration of 1, 2, 4, 8, 16 or 32 before it, found '3'"},
      {"x::2.e", SONGLIB_NOTATION_ERROR_NOTE, 4,
       "expected a note: a to g, h, or p for a pause, found '.'"},
      {"x::4 c", SONGLIB_NOTATION_ERROR_NOTE, 4,
       "expected a note: a to g, h, or p for a pause, found a blank"},
      {"x::4\tc", SONGLIB_NOTATION_ERROR_NOTE, 4,
       "expected a note: a to g, h, or p for a pause, found byte 9"},
      {"x::\xff", SONGLIB_NOTATION_ERROR_NOTE, 3,
       "expected a note: a to g, h, or p for a pause, found byte 255"},
      {"x::e#", SONGLIB_NOTATION_ERROR_SHARP, 4, "expected no '#' after e, found '#'"},
      {"x::P#", SONGLIB_NOTATION_ERROR_SHARP, 4, "expected no '#' after p, found '#'"},
      {"x::c9", SONGLIB_NOTATION_ERROR_OCTAVE, 4, "expected an octave from 4 to 8, found '9'"},
      {"x::c.3", SONGLIB_NOTATION_ERROR_OCTAVE, 5, "expected an octave from 4 to 8, found '3'"},
      {"x::c..", SONGLIB_NOTATION_ERROR_NOTE_END, 5, "expected ',' between notes, found '.'"},
      {"x::c45", SONGLIB_NOTATION_ERROR_NOTE_END, 5, "expected ',' between notes, found '5'"},
      {"x::c d", SONGLIB_NOTATION_ERROR_NOTE_END, 5, "expected ',' between notes, found 'd'"},
      {"x::c\x01", SONGLIB_NOTATION_ERROR_NOTE_END, 4, "expected ',' between notes, found byte 1"},
      {std::string("x::c\0", 5), SONGLIB_NOTATION_ERROR_NOTE_END, 4,
       "expected ',' between notes, found byte 0"},
  };
  for (const Case& c : cases) {
    NotationRead read = read_notation(c.text);
    ASSERT_EQ(read.end, SONGLIB_NOTATION_FAILED) << c.text;
    EXPECT_EQ(read.error.code, c.code) << c.text;
    EXPECT_EQ(read.error.position, c.position) << c.text;
    EXPECT_EQ(read.message, c.message) << c.text;
    // What was found is the byte at the position, or the end.
    int16_t at = c.position < c.text.size() ? static_cast<unsigned char>(c.text[c.position]) : -1;
    EXPECT_EQ(read.error.found, at) << c.text;
    EXPECT_FALSE(read.pulled_after_end) << c.text;
    // A value refused is not kept: the time of a text that fails before its notes is 0.
    if (c.code < SONGLIB_NOTATION_ERROR_NOTE_DURATION) {
      EXPECT_EQ(read.total_us, 0u) << c.text;
    }
  }
}

// The notes before an error are given; from the error on, only the failure, however often
// it is asked; after the end, only the end.
TEST(NotationTest, AFailureAndTheEndStay) {
  NotationRead failed = read_notation("x::c,d,q");
  ASSERT_EQ(failed.end, SONGLIB_NOTATION_FAILED);
  EXPECT_EQ(failed.notes.size(), 2u);

  const std::string texts[] = {"x::c,d,q", "x::c", "x:q"};
  const songlib_notation_step last[] = {SONGLIB_NOTATION_FAILED, SONGLIB_NOTATION_END,
                                        SONGLIB_NOTATION_FAILED};
  for (size_t i = 0; i < 3; ++i) {
    songlib_memory_source source;
    songlib_memory_source_init(&source, texts[i].data(), static_cast<uint32_t>(texts[i].size()));
    songlib_notation notation;
    songlib_notation_begin(&notation, songlib_memory_source_next, &source);
    songlib_note note;
    while (songlib_notation_next(&notation, &note) == SONGLIB_NOTATION_NOTE) {
    }
    for (int again = 0; again < 3; ++again) {
      EXPECT_EQ(songlib_notation_next(&notation, &note), last[i]) << texts[i];
    }
  }
}

// The core reads exactly the text: a source that counts finds each byte pulled once and
// nothing after the end, for every cut of a song.
TEST(NotationTest, EveryCutOfATextEndsWithoutAPullPastIt) {
  const std::string song = "Haunt House: d=4,o=5,b=108: 2a4, 2e, 2d#, 8b4., 16p, c#6";
  for (size_t length = 0; length <= song.size(); ++length) {
    NotationRead read = read_notation(song.substr(0, length));
    EXPECT_FALSE(read.pulled_after_end) << length;
    EXPECT_LE(read.pulls, length + 1) << length;
  }
}

}  // namespace
}  // namespace songpack
