#include "import/quantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "import/song_text.h"

namespace songpack {
namespace {

// A note in beats: where it starts, how long it sounds, its MIDI pitch.
struct Beat {
  double start;
  double length;
  int pitch;
};

std::vector<TimedNote> melody(const std::vector<Beat>& beats, double bpm) {
  std::vector<TimedNote> notes;
  double beat_us = 60e6 / bpm;
  for (const Beat& b : beats) {
    notes.push_back({std::llround(b.start * beat_us), std::llround((b.start + b.length) * beat_us),
                     b.pitch, notes.size() + 1});
  }
  return notes;
}

// Straight rhythm: quarter, two eighths, a dotted quarter and an eighth, a half.
std::vector<Beat> straight_tune() {
  return {{0, 1, 72},     {1, 0.5, 74}, {1.5, 0.5, 76}, {2, 1.5, 77},
          {3.5, 0.5, 79}, {4, 2, 81},   {6, 1, 79},     {7, 1, 72}};
}

TEST(QuantizerTest, AClassicTempoIsFoundExactly) {
  QuantizedSong song = quantize(melody(straight_tune(), 125), "tune", {});
  EXPECT_EQ(song.song.tempo, 125);
  EXPECT_EQ(song_text(song.song), "tune:d=4,o=5,b=125:c,8d,8e,f.,8g,2a,g,c");
  EXPECT_LT(song.report.max_start_error_ms, 0.01);
  EXPECT_EQ(song.report.notes_out, 8u);
  EXPECT_EQ(song.report.pauses, 0u);
  EXPECT_NEAR(song.report.length_error_ms, 0, 0.01);
}

TEST(QuantizerTest, AnyTempoTakesTheSourcesOwn) {
  QuantizeOptions options;
  options.tempos = TempoSet::Any;
  options.source_tempos = {117};
  QuantizedSong song = quantize(melody(straight_tune(), 117), "tune", options);
  EXPECT_EQ(song.song.tempo, 117);
  EXPECT_EQ(song_text(song.song), "tune:d=4,o=5,b=117:c,8d,8e,f.,8g,2a,g,c");
}

TEST(QuantizerTest, GapsBecomePausesAndStaccatoStays) {
  // Eighth notes that sound for a 16th, a quarter rest, then a legato quarter.
  std::vector<Beat> beats = {{0, 0.25, 72}, {0.5, 0.25, 72}, {2, 0.95, 76}, {3, 1, 76}};
  QuantizeOptions options;
  options.source_tempos = {100};
  QuantizedSong song = quantize(melody(beats, 100), "gaps", options);
  EXPECT_EQ(song_text(song.song), "gaps:d=16,o=5,b=100:c,p,c,4p,p,4e,4e");
  // Without a tempo of its own, the shortest exact text; never one too slow for the 16ths,
  // where the pauses would start late.
  song = quantize(melody(beats, 100), "gaps", {});
  EXPECT_EQ(song_text(song.song), "gaps:d=32,o=5,b=50:c,p,c,8p,p,8e,8e");
  EXPECT_DOUBLE_EQ(note_seconds(song.song.notes[0], song.song.tempo), 0.15);
}

TEST(QuantizerTest, TripletsStayWithinHalfAGridStep) {
  // Eighth-note triplets at 100 beats a minute: the notation cannot write them.
  std::vector<Beat> beats;
  for (int i = 0; i < 12; ++i) beats.push_back({i / 3.0, 1 / 3.0, 72 + i % 5});
  for (int tempo : {0, 100, 63}) {
    QuantizeOptions options;
    options.tempo = tempo;
    QuantizedSong song = quantize(melody(beats, 100), "trip", options);
    const QuantizeReport& report = song.report;
    EXPECT_GT(report.max_start_error_ms, 0) << tempo;
    EXPECT_LE(report.max_start_error_ms, report.grid_ms / 2 + 1e-6) << tempo;
    EXPECT_EQ(report.notes_out + report.collided, 12u) << tempo;
  }
}

TEST(QuantizerTest, StartErrorsAreBoundedOnRandomMelodies) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    std::vector<TimedNote> notes;
    int64_t at = 0;
    for (size_t i = 0; i < 30; ++i) {
      int64_t length = 20000 + random() % 600000;
      notes.push_back({at, at + length, 60 + static_cast<int>(random() % 36), i + 1});
      at += length + (random() % 3 == 0 ? random() % 300000 : 0);
    }
    QuantizeOptions options;
    options.tempos = round % 2 ? TempoSet::Any : TempoSet::Classic;
    QuantizedSong song = quantize(notes, "r", options);
    const QuantizeReport& report = song.report;
    EXPECT_LE(report.max_start_error_ms, report.grid_ms / 2 + 1e-6) << round;
    EXPECT_EQ(report.notes_out + report.collided, notes.size()) << round;
    EXPECT_TRUE(parse_rtttl(song_text(song.song)).ok) << song_text(song.song);
  }
}

TEST(QuantizerTest, NotesOnOnePointOfTheGridAreToldNotDropped) {
  // A grace note 20 ms before its main note, at a fixed slow tempo.
  std::vector<TimedNote> notes = {{0, 500000, 72, 1},
                                  {500000, 520000, 74, 2},
                                  {520000, 1000000, 76, 3},
                                  {1000000, 1500000, 77, 4}};
  QuantizeOptions options;
  options.tempo = 60;
  QuantizedSong song = quantize(notes, "grace", options);
  EXPECT_EQ(song.report.collided, 1u);
  ASSERT_EQ(song.report.problems.size(), 1u);
  EXPECT_EQ(song.report.problems.named()[0].number, 2u);
  EXPECT_EQ(song.report.problems.named()[0].pitch, 74);
  EXPECT_NE(song.report.problems.named()[0].why.find("note 3"), std::string::npos);
  EXPECT_EQ(describe(song.report.problems.named()[0]).substr(0, 26), "note 2 at 0.500 s, d5 (74)");
  // Free to choose, the tempo keeps every note.
  EXPECT_EQ(quantize(notes, "grace", {}).report.collided, 0u);
}

TEST(QuantizerTest, TheNoteLimitEndsTheSongAndSaysWhere) {
  std::vector<Beat> beats;
  for (int i = 0; i < 300; ++i) beats.push_back({i * 0.5, 0.5, 60 + i % 12});
  QuantizeOptions options;
  options.max_notes = 255;
  QuantizedSong song = quantize(melody(beats, 140), "long", options);
  EXPECT_EQ(song.song.notes.size(), 255u);
  EXPECT_EQ(song.report.cut, 45u);
  ASSERT_EQ(song.report.problems.size(), 1u);
  EXPECT_EQ(song.report.problems.named()[0].number, 256u);
  EXPECT_NE(song.report.problems.named()[0].why.find("the 44 notes after it"), std::string::npos);
}

TEST(QuantizerTest, OctavesOutsideMoveOrAreLeftOutAndTold) {
  // Two octaves below the notation's: the whole tune moves up.
  std::vector<Beat> low = {{0, 1, 48}, {1, 1, 50}, {2, 1, 55}};
  QuantizedSong song = quantize(melody(low, 125), "low", {});
  EXPECT_EQ(song.report.transposed_octaves, 1);
  EXPECT_EQ(song.song.notes[0].octave, 4);
  EXPECT_TRUE(song.report.problems.empty());
  // Eight octaves wide: the outer notes move on their own, each told.
  std::vector<Beat> wide = {{0, 1, 24}, {1, 1, 72}, {2, 1, 100}, {3, 1, 124}};
  song = quantize(melody(wide, 125), "wide", {});
  EXPECT_EQ(song.report.moved, 2u);
  ASSERT_EQ(song.report.problems.size(), 2u);
  EXPECT_NE(song.report.problems.named()[0].why.find("moved up"), std::string::npos);
  QuantizeOptions omit;
  omit.octave_fit = OctaveFit::Omit;
  song = quantize(melody(wide, 125), "wide", omit);
  EXPECT_EQ(song.report.omitted, 2u);
  EXPECT_EQ(song.report.notes_out, 2u);
  EXPECT_NE(song.report.problems.named()[0].why.find("left out"), std::string::npos);
}

TEST(QuantizerTest, AnHoursWaitShrinksToAMinute) {
  const int64_t hour = 3600000000;
  std::vector<TimedNote> notes = {
      {0, 480000, 72, 1}, {hour, hour + 480000, 74, 2}, {hour + 480000, hour + 960000, 76, 3}};
  QuantizedSong song = quantize(notes, "wait", {});
  ASSERT_EQ(song.report.problems.size(), 1u);
  EXPECT_EQ(song.report.problems.named()[0].number, 2u);
  EXPECT_EQ(song.report.problems.named()[0].start_us, hour);
  EXPECT_NE(song.report.problems.named()[0].why.find("3600.0 s after the note before it"),
            std::string::npos);
  double seconds = 0;
  for (const RtttlNote& note : song.song.notes) seconds += note_seconds(note, song.song.tempo);
  EXPECT_NEAR(seconds, 60 + 0.96, 0.001);
  EXPECT_EQ(song.report.notes_out, 3u);
}

TEST(QuantizerTest, KeptSilenceStartsAtTimeZero) {
  std::vector<Beat> beats = {{1, 1, 72}, {2, 1, 74}};
  QuantizeOptions options;
  options.keep_silence = true;
  options.end_us = 4 * 480000;
  QuantizedSong song = quantize(melody(beats, 125), "rest", options);
  EXPECT_EQ(song_text(song.song), "rest:d=4,o=5,b=125:p,c,d,p");
}

}  // namespace
}  // namespace songpack
