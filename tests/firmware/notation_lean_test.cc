// The notation core as a device builds it, without SONGLIB_WIDE and the details of an error,
// against the tools' build of the same source: every text taken or refused alike, and the same
// notes, to the microsecond and the centihertz. Texts of every form of a note, every cut of a
// song, and many random edits of songs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lean_notation.h"
#include "songlib_byte_source.h"
#include "songlib_notation.h"

namespace songpack {
namespace {

struct Read {
  bool taken = false;
  std::vector<lean_note> notes;
  uint32_t total_us = 0;
};

// The tools' build, its starts cut to 32 bits as a device's clock is.
Read tools_read(const std::string& text) {
  songlib_memory_source source;
  songlib_memory_source_init(&source, text.data(), static_cast<uint32_t>(text.size()));
  songlib_notation notation;
  Read read;
  if (songlib_notation_begin(&notation, songlib_memory_source_next, &source) !=
      SONGLIB_NOTATION_OK) {
    return read;
  }
  songlib_note note;
  songlib_notation_step step;
  while ((step = songlib_notation_next(&notation, &note)) == SONGLIB_NOTATION_NOTE) {
    read.notes.push_back({static_cast<uint32_t>(note.start_us), note.length_us, note.frequency_chz,
                          note.duration, note.dotted, note.semitone, note.octave});
  }
  read.taken = step == SONGLIB_NOTATION_END;
  read.total_us = static_cast<uint32_t>(songlib_notation_time_us(&notation));
  return read;
}

Read device_read(const std::string& text, bool by_function) {
  Read read;
  read.notes.resize(text.size() + 1);
  int code = 0;
  int count =
      lean_notation_read(reinterpret_cast<const uint8_t*>(text.data()),
                         static_cast<uint16_t>(text.size()), by_function ? 1 : 0, read.notes.data(),
                         static_cast<int>(read.notes.size()), &code, &read.total_us);
  read.taken = count >= 0;
  read.notes.resize(count >= 0 ? static_cast<size_t>(count) : 0);
  if (!read.taken) {
    // Refused before the notes with the one code a device has, or in them.
    EXPECT_TRUE(code == SONGLIB_NOTATION_ERROR_BROKEN || code == SONGLIB_NOTATION_OK) << text;
  }
  return read;
}

bool same_note(const lean_note& a, const lean_note& b) {
  return a.start_us == b.start_us && a.length_us == b.length_us &&
         a.frequency_chz == b.frequency_chz && a.duration == b.duration && a.dotted == b.dotted &&
         a.semitone == b.semitone && a.octave == b.octave;
}

// Holds the device's build to the tools' on `text`; returns whether the tools took it.
bool expect_alike(const std::string& text) {
  const Read tools = tools_read(text);
  for (bool by_function : {false, true}) {
    const Read device = device_read(text, by_function);
    EXPECT_EQ(device.taken, tools.taken) << by_function << " " << testing::PrintToString(text);
    if (!tools.taken || !device.taken) continue;
    EXPECT_EQ(device.total_us, tools.total_us) << testing::PrintToString(text);
    EXPECT_EQ(device.notes.size(), tools.notes.size()) << testing::PrintToString(text);
    for (size_t i = 0; i < device.notes.size() && i < tools.notes.size(); ++i) {
      EXPECT_TRUE(same_note(device.notes[i], tools.notes[i]))
          << i << " " << testing::PrintToString(text);
    }
  }
  return tools.taken;
}

// Every form a note can take, and forms near them that break the notation, between two notes.
TEST(NotationLeanTest, EveryFormOfANote) {
  const char* durations[] = {"", "1", "2", "4", "8", "16", "32", "0004", "00004", "3", "64", "0"};
  const char* letters[] = {"c", "C", "h", "H", "p", "e", "b", "a", "x", "#"};
  const char* sharps[] = {"", "#"};
  const char* dots[] = {"", "."};
  const char* octaves[] = {"", "4", "8", "3", "9"};
  const char* blanks[] = {"", " ", "\t "};
  size_t taken = 0, texts = 0;
  for (const char* duration : durations) {
    for (const char* letter : letters) {
      for (const char* sharp : sharps) {
        for (const char* before : dots) {
          for (const char* octave : octaves) {
            for (const char* after : dots) {
              for (const char* blank : blanks) {
                std::string note = std::string(blank) + duration + letter + sharp + before +
                                   octave + after + blank;
                taken += expect_alike("x:d=8,o=5,b=140:g," + note + ",c");
                taken += expect_alike("x::" + note);
                texts += 2;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(taken, texts / 10);
  EXPECT_LT(taken, texts);
}

// The settings in every order and case, with values in and out of range, and every cut of a
// song: what comes before the notes, and a song that stops anywhere.
TEST(NotationLeanTest, SettingsAndEveryCut) {
  const char* settings[] = {"",     "d=4",     "D=32",    "o=8",    "O=3",
                            "b=25", "b=900",   "b=24",    "b=0900", "b=901",
                            "d=3",  "d=4,d=8", "d=4,o=5", "b=63,d", "d = 4 , o=5",
                            "q=4",  "d4",      "d=",      "d=4,",   "o=5;b=1"};
  for (const char* setting : settings) {
    expect_alike(std::string("tune:") + setting + ":c,e");
    expect_alike(std::string("  tune  :") + setting + ":c");
  }
  for (const char* name : {"", ":", " :", "x", "x ", "a\tb", "::"}) {
    expect_alike(std::string(name) + ":c");
    expect_alike(std::string(name));
  }
  const std::string song = "Haunt House: d=4,o=5,b=108: 2a4, 2e, 2d#, 8b4., 16p, c#6, 32h.7";
  for (size_t length = 0; length <= song.size(); ++length) expect_alike(song.substr(0, length));
  expect_alike(std::string("x::c\0", 5));
  expect_alike(std::string("a\0b::c", 6));
}

// Songs with bytes changed, put in and taken out at random, from the notation's own bytes and
// a few others: texts near the notation, which the two builds must take or refuse alike.
TEST(NotationLeanTest, RandomEditsOfSongs) {
  const std::string songs[] = {
      "Haunt House:d=4,o=5,b=108:2a4,2e,2d#,2b4,2a4,2c,2d,2a#4,2e.,e,1f4,1a4,1d#,2e.,d,2c.,b4",
      "tune:d=8,o=6,b=200:c,4d#5.,p,16h.,a7,32c#,1p.,4g#.4",
      "x:b=25:1c.,1p.",
      "slow:d=1,o=4,b=25:c,d,e",
  };
  const std::string alphabet = ",:=#.0123456789abcdefghpoPODB \t\x01\xff";
  std::mt19937 random(2024);
  size_t taken = 0, texts = 0;
  for (int round = 0; round < 6000; ++round) {
    std::string text = songs[round % 4];
    int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
      size_t at = random() % (text.size() + 1);
      char byte = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          if (at < text.size()) text[at] = byte;
          break;
        case 1:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte);
          break;
        default:
          if (at < text.size()) text.erase(at, 1);
          break;
      }
    }
    taken += expect_alike(text);
    ++texts;
  }
  // Near the notation, both kinds come up often.
  EXPECT_GT(taken, texts / 10);
  EXPECT_LT(taken, texts - texts / 10);
}

}  // namespace
}  // namespace songpack
