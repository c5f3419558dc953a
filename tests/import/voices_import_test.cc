// Songs of several voices: the parts chosen, chords spread over spare voices, every voice on
// one tempo and grid, and the headers of a group planned as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "import/chord_reduction.h"
#include "import/import_plan.h"
#include "import/part_choice.h"
#include "import/quantizer.h"
#include "import/song_import.h"
#include "import/song_text.h"
#include "import/spare_voices.h"
#include "midi/midi_reader.h"
#include "midi/midi_writer.h"

namespace songpack {
namespace {

constexpr int64_t BEAT_US = 600000;  // 100 beats a minute

// Notes in beats: (start, length, pitch), numbered from 1.
std::vector<TimedNote> line(const std::vector<std::tuple<double, double, int>>& beats) {
  std::vector<TimedNote> notes;
  for (const auto& [start, length, pitch] : beats) {
    notes.push_back({std::llround(start * BEAT_US), std::llround((start + length) * BEAT_US), pitch,
                     notes.size() + 1});
  }
  return notes;
}

int64_t length_us(const RtttlSong& song) {
  RtttlParse parse = parse_rtttl(song_text(song));
  EXPECT_TRUE(parse.ok);
  return static_cast<int64_t>(parse.song.length_us);
}

TEST(QuantizeVoicesTest, TheVoicesShareATempoAGridAStartAndAnEnd) {
  // The melody in quarters from beat 1, the bass in halves from beat 0, a beat longer.
  const std::vector<TimedNote> melody = line({{1, 1, 72}, {2, 1, 76}, {3, 1, 79}, {4, 1, 72}});
  const std::vector<TimedNote> bass = line({{0, 2, 48}, {2, 2, 55}, {4, 2, 48}});
  QuantizeOptions options;
  options.source_tempos = {100};
  std::vector<QuantizedSong> songs = quantize_voices({melody, bass}, "duet", options);
  ASSERT_EQ(songs.size(), 2u);
  // The voices move up an octave together: the bass comes into octave 4, the melody stays a
  // tenth and more above it.
  EXPECT_EQ(song_text(songs[0].song), "duet:d=4,o=6,b=100:p,c,e,g,c,p");
  EXPECT_EQ(song_text(songs[1].song), "duet:d=2,o=4,b=100:c,g,c");
  for (const QuantizedSong& song : songs) {
    EXPECT_EQ(song.song.tempo, 100);
    EXPECT_EQ(song.report.transposed_octaves, 1);
    EXPECT_LT(song.report.max_start_error_ms, 0.01);
    EXPECT_EQ(length_us(song.song), 6 * BEAT_US);
    EXPECT_NEAR(song.report.length_error_ms, 0, 0.01);
  }
}

TEST(QuantizeVoicesTest, OneGridForAllEvenWhereOneVoiceAloneWouldTakeAnother) {
  // Quarters, which b=100 holds alone, over triplets of eighths, which it does not: b=225's
  // 64ths hold both.
  const std::vector<TimedNote> quarters = line({{0, 1, 72}, {1, 1, 74}, {2, 1, 76}, {3, 1, 77}});
  std::vector<std::tuple<double, double, int>> triplets;
  for (int i = 0; i < 12; ++i) triplets.push_back({i / 3.0, 1 / 3.0, 60 + i % 4});
  QuantizeOptions options;
  options.source_tempos = {100};
  EXPECT_EQ(quantize(quarters, "a", options).song.tempo, 100);
  std::vector<QuantizedSong> songs = quantize_voices({quarters, line(triplets)}, "a", options);
  for (const QuantizedSong& song : songs) {
    EXPECT_EQ(song.song.tempo, 225);
    EXPECT_LT(song.report.max_start_error_ms, 0.01);
  }
}

TEST(QuantizeVoicesTest, AtTheNoteLimitEveryVoiceEndsWhereTheFirstIsCut) {
  std::vector<std::tuple<double, double, int>> fast, slow;
  for (int i = 0; i < 40; ++i) fast.push_back({i * 0.5, 0.5, 72 + i % 5});
  for (int i = 0; i < 10; ++i) slow.push_back({i * 2.0, 2, 60});
  QuantizeOptions options;
  options.max_notes = 16;
  options.source_tempos = {100};
  std::vector<QuantizedSong> songs = quantize_voices({line(fast), line(slow)}, "cut", options);
  EXPECT_EQ(songs[0].song.notes.size(), 16u);
  EXPECT_EQ(length_us(songs[0].song), length_us(songs[1].song));
  EXPECT_EQ(length_us(songs[1].song), 8 * BEAT_US);
  const std::vector<NoteProblem>& told = songs[1].report.problems.named();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(describe(told[0]),
            "note 5 at 4.800 s, c4 (60): left out with the 5 notes after it: the voices end "
            "together where voice 1 reaches the limit of 16 notes and pauses");
}

TEST(QuantizeVoicesTest, AWaitOfAnHourShrinksInEveryVoiceAlike) {
  const int64_t hour = 3600LL * 1000000;
  std::vector<TimedNote> melody = line({{0, 1, 72}});
  melody.push_back({hour, hour + BEAT_US, 74, 2});
  std::vector<TimedNote> bass = line({{0, 1, 60}});
  bass.push_back({hour + BEAT_US, hour + 2 * BEAT_US, 62, 2});
  QuantizeOptions options;
  options.source_tempos = {100};
  std::vector<QuantizedSong> songs = quantize_voices({melody, bass}, "wait", options);
  EXPECT_EQ(length_us(songs[0].song), length_us(songs[1].song));
  EXPECT_LT(length_us(songs[0].song), 62LL * 1000000);
  ASSERT_EQ(songs[0].report.problems.named().size(), 1u);
  EXPECT_NE(songs[0].report.problems.named()[0].why.find("the song waits 60 s there"),
            std::string::npos);
  // The bass's second note still comes a beat after the melody's.
  auto last_note_start = [](const QuantizedSong& song) {
    RtttlParse read = parse_rtttl(song_text(song.song));
    uint64_t start = 0;
    for (const RtttlNote& n : read.song.notes) {
      if (n.semitone >= 0) start = n.start_us;
    }
    return start;
  };
  EXPECT_EQ(last_note_start(songs[1]) - last_note_start(songs[0]), static_cast<uint64_t>(BEAT_US));
}

midi::Note note(int64_t start_ms, int64_t end_ms, int pitch) {
  midi::Note n;
  n.pitch = pitch;
  n.start_us = start_ms * 1000;
  n.end_us = end_ms * 1000;
  return n;
}

TEST(SpareVoicesTest, AChordIsSpreadHighestFirstAndWhatNoVoiceHoldsIsTold) {
  // A triad struck with a small spread, a bass note under a held melody note, and one more
  // chord.
  const std::vector<midi::Note> notes = {
      note(0, 1000, 60),    note(10, 1000, 64),   note(20, 1000, 67),  note(1000, 2000, 72),
      note(1500, 2000, 48), note(2000, 3000, 62), note(2000, 3000, 65)};
  SpareVoices spare(1, CHORD_WINDOW_US);
  Melody melody = reduce_chords(notes, ChordRule::Highest, CHORD_WINDOW_US, &spare);
  std::vector<int> kept;
  for (const TimedNote& n : melody.notes) kept.push_back(n.pitch);
  EXPECT_EQ(kept, (std::vector<int>{67, 72, 65}));
  // The spare voice takes the next highest of each chord, from the chord's start, and the
  // bass note the held melody note would leave out.
  std::vector<std::pair<int64_t, int>> spread;
  for (const TimedNote& n : spare.lines()[0]) spread.push_back({n.start_us / 1000, n.pitch});
  EXPECT_EQ(spread, (std::vector<std::pair<int64_t, int>>{{0, 64}, {1500, 48}, {2000, 62}}));
  EXPECT_EQ(melody.spread, 3u);
  EXPECT_EQ(melody.left_out, 1u);
  ASSERT_EQ(melody.problems.named().size(), 1u);
  EXPECT_EQ(describe(melody.problems.named()[0]),
            "note 1 at 0.000 s, c4 (60): left out of a chord: note 3, g4, the highest, is kept, "
            "and no other voice is free then");
  // Without spare voices, the chords reduce as ever.
  Melody alone = reduce_chords(notes, ChordRule::Highest);
  EXPECT_EQ(alone.left_out, 4u);
  EXPECT_EQ(alone.spread, 0u);
}

TEST(SpareVoicesTest, AVoiceIsFreeOnlyWhereNothingOfItSounds) {
  SpareVoices spare(2, CHORD_WINDOW_US);
  EXPECT_EQ(spare.take({0, 1000000, 60, 1}), 0u);
  EXPECT_EQ(spare.take({500000, 800000, 62, 2}), 1u);            // voice 1 still sounds
  EXPECT_EQ(spare.take({600000, 700000, 64, 3}), std::nullopt);  // both sound
  EXPECT_EQ(spare.take({980000, 1500000, 65, 4}), 0u);           // within a chord's window: legato
  EXPECT_EQ(spare.lines()[0][0].end_us, 980000);
  EXPECT_EQ(spare.take({100000, 400000, 67, 5}), 1u);  // before voice 2's note, and free
}

// Four voices: drums, a bass line, chords, and a melody on channel 4, as melody_test's band.
std::string band_file() {
  using midi::TrackWriter;
  TrackWriter drums, bass, chords, melody;
  drums.track_name(0, "Drums");
  bass.track_name(0, "Bass");
  chords.track_name(0, "Piano");
  melody.track_name(0, "Whistle");
  melody.tempo(0, 600000);
  for (int beat = 0; beat < 8; ++beat) {
    drums.note_on(0, 9, 36, 100);
    drums.note_off(480, 9, 36);
    bass.note_on(0, 1, 36 + beat % 5, 90);
    bass.note_off(480, 1, 36 + beat % 5);
    for (int pitch : {60, 64, 67}) chords.note_on(0, 2, pitch, 70);
    chords.note_off(480, 2, 60);
    chords.note_off(0, 2, 64);
    chords.note_off(0, 2, 67);
    melody.note_on(0, 3, 72 + beat % 7, 100);
    melody.note_off(480, 3, 72 + beat % 7);
  }
  for (TrackWriter* track : {&drums, &bass, &chords, &melody}) track->end_of_track(0);
  return midi::file_bytes(1, 480, {drums.chunk(), bass.chunk(), chords.chunk(), melody.chunk()});
}

TEST(PartChoiceTest, TheMelodyThenTheLowestLineOrThePartsGiven) {
  midi::ReadResult read = midi::read_midi(band_file());
  ASSERT_TRUE(read.ok);
  auto no_label = [](VoiceSummary*) {};
  struct Case {
    std::vector<VoiceSelector> given;
    size_t count;
    std::vector<size_t> tracks;
    size_t others;
  } cases[] = {
      {{}, 2, {4, 2}, 2},
      {{}, 3, {4, 3, 2}, 1},  // the chords between: the best scored of the rest
      {{}, 4, {4, 3, 2}, 1},  // never the drums
      {{{VoiceKind::Track, 3, 0}, {VoiceKind::Channel, 0, 4}}, 2, {3, 0}, 2},
  };
  for (const Case& c : cases) {
    PartsPick pick = pick_parts(read.file, c.given, c.count, no_label);
    ASSERT_TRUE(pick.ok) << pick.error;
    std::vector<size_t> tracks;
    for (const ChosenPart& part : pick.parts) tracks.push_back(part.pick.chosen.track);
    EXPECT_EQ(tracks, c.tracks) << c.count;
    EXPECT_EQ(pick.others.size(), c.others) << c.count;
  }
  PartsPick chosen = pick_parts(read.file, {}, 2, no_label);
  EXPECT_EQ(chosen.parts[1].reason,
            "chose it as the lowest line: its notes lie at d2 on average, the lowest of the "
            "voices left");
  PartsPick twice = pick_parts(
      read.file, {{VoiceKind::Track, 2, 0}, {VoiceKind::TrackAndChannel, 2, 2}}, 2, no_label);
  EXPECT_FALSE(twice.ok);
  EXPECT_EQ(twice.error, "the parts given 1 and 2 take the same notes: give each part once");
}

TEST(VoicesImportTest, AFileOfTwoPartsBecomesTwoVoicesOfOneGroup) {
  ImportOptions options;
  options.voices = 2;
  SourceImport source = import_source("band.mid", band_file(), options);
  ASSERT_EQ(source.songs.size(), 2u);
  EXPECT_EQ(source.songs[0].voice, 1);
  EXPECT_EQ(source.songs[1].voice, 2);
  EXPECT_EQ(source.songs[1].voices, 2);
  EXPECT_EQ(source.songs[0].origin, "band.mid, track 4 \"Whistle\", channel 4, voice 1 of 2");
  std::vector<std::string> said;
  for (const Diagnostic& message : source.messages) said.push_back(message.text);
  for (const char* line :
       {"voice 1 of 2: took track 4 \"Whistle\", channel 4: 8 notes, c5 to f#5, 100% one at a "
        "time",
        "voice 2 of 2: took track 2 \"Bass\", channel 2: 8 notes, c2 to e2, 100% one at a time",
        "left track 1 \"Drums\", channel 10: 8 notes, c2 to c2, 100% one at a time, percussion",
        "the voices moved up 2 octaves together into the octaves written",
        "2 voices on one tempo and grid, b=100, each 4.800 s long: they start and end together"}) {
    EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << line;
  }
  // One file of one part and no chords: a song of one voice, as without --voices.
  midi::TrackWriter solo;
  for (int pitch : {60, 62, 64}) {
    solo.note_on(0, 0, pitch, 100);
    solo.note_off(480, 0, pitch);
  }
  solo.end_of_track(0);
  const std::string one = midi::file_bytes(0, 480, {solo.chunk()});
  SourceImport alone = import_source("solo.mid", one, options);
  ASSERT_EQ(alone.songs.size(), 1u);
  EXPECT_EQ(alone.songs[0].voice, 0);
  EXPECT_EQ(alone.songs[0].text, import_source("solo.mid", one).songs[0].text);
}

TEST(VoicesImportTest, AGroupIsPlannedAsOneUnderANameOfSevenBytes) {
  auto voices = [](const std::string& name, int count) {
    std::vector<SongToWrite> songs;
    for (int v = 1; v <= count; ++v) {
      songs.push_back({name + ":d=4,o=5,b=100:c", "x.mid, voice", "x.mid", 0, v, count});
    }
    return songs;
  };
  LibraryState library;
  library.listed = {{"duet.1.h", 30}, {"duet.2.h", 30}, {"song.h", 30}};
  library.folder_files = {"long_na.2.h"};
  std::vector<SongToWrite> songs = voices("Duet", 2);
  for (const SongToWrite& song : voices("Long Name Of A Song", 3)) songs.push_back(song);
  songs.push_back({"op.2:d=4,o=5,b=100:c", "x.mid", "x.mid", 0, 0, 0});
  ImportPlan plan = plan_import(songs, library);
  ASSERT_TRUE(plan.ok);
  EXPECT_EQ(plan.list_lines, (std::vector<std::string>{"duet-2.1.h", "duet-2.2.h", "long-2.1.h",
                                                       "long-2.2.h", "long-2.3.h", "op_2.h"}));
  // One song, one name; each header a voice, its array named for it.
  EXPECT_EQ(plan.files[0].text, "Duet:d=4,o=5,b=100:c");
  EXPECT_EQ(plan.files[1].text, "Duet:d=4,o=5,b=100:c");
  EXPECT_EQ(plan.files[1].voice, 2);
  EXPECT_EQ(plan.files[1].wanted_name, "duet.2.h");
  EXPECT_NE(planned_header(plan.files[1]).find("const char duet_2_2[] PROGMEM ="),
            std::string::npos)
      << planned_header(plan.files[1]);
  EXPECT_EQ(plan.songs_listed, 9u);

  // --replace: the listed voices of the group are this import's, and are replaced.
  ImportPlan replaced =
      plan_import(voices("duet", 2), library, {SlotNames::MakeUnique, ExistingFiles::Replace});
  ASSERT_TRUE(replaced.ok);
  EXPECT_TRUE(replaced.list_lines.empty());
  EXPECT_EQ(replaced.files[0].file_name, "duet.1.h");
  EXPECT_FALSE(replaced.files[0].add_to_list);
  // Unless the list holds a voice the import does not write: then the next free name.
  library.listed.push_back({"duet.3.h", 30});
  ImportPlan three =
      plan_import(voices("duet", 2), library, {SlotNames::MakeUnique, ExistingFiles::Replace});
  ASSERT_TRUE(three.ok);
  EXPECT_EQ(three.list_lines, (std::vector<std::string>{"duet-2.1.h", "duet-2.2.h"}));
}

}  // namespace
}  // namespace songpack
