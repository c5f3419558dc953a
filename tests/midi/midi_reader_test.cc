#include "midi/midi_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "midi/midi_format.h"
#include "midi/midi_writer.h"

namespace songpack {
namespace midi {
namespace {

// A two-track file: a tempo track of 120 then 60 beats a minute, and a melody.
std::string tempo_change_file() {
  TrackWriter conductor;
  conductor.track_name(0, "Song title");
  conductor.tempo(0, 500000);
  conductor.time_signature(0, 3, 4);
  conductor.tempo(960, 1000000);  // after two quarters
  conductor.end_of_track(0);
  TrackWriter melody;
  melody.track_name(0, "Flute");
  for (int i = 0; i < 4; ++i) {
    melody.note_on(0, 0, 60 + i, 90);
    melody.note_off(480, 0, 60 + i);
  }
  melody.end_of_track(0);
  return file_bytes(1, 480, {conductor.chunk(), melody.chunk()});
}

TEST(MidiReaderTest, TempoChangesHoldForEveryTrack) {
  ReadResult read = read_midi(tempo_change_file());
  ASSERT_TRUE(read.ok) << read.error.offset << ": " << read.error.what;
  const File& file = read.file;
  EXPECT_EQ(file.format, 1);
  ASSERT_EQ(file.tracks.size(), 2u);
  EXPECT_EQ(file.tracks[0].name, "Song title");
  EXPECT_EQ(file.tracks[1].name, "Flute");
  ASSERT_EQ(file.notes.size(), 4u);
  // Quarters of 0.5 s, then of 1 s.
  const int64_t starts[] = {0, 500000, 1000000, 2000000};
  const int64_t ends[] = {500000, 1000000, 2000000, 3000000};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(file.notes[i].start_us, starts[i]) << i;
    EXPECT_EQ(file.notes[i].end_us, ends[i]) << i;
    EXPECT_EQ(file.notes[i].track, 1u);
  }
  ASSERT_EQ(file.time_signatures.size(), 1u);
  EXPECT_EQ(file.time_signatures[0].numerator, 3);
  EXPECT_EQ(file.time_signatures[0].denominator, 4);
  ASSERT_EQ(file.tempos.size(), 2u);
  EXPECT_EQ(file.end_us, 3000000);
  EXPECT_TRUE(file.warnings.empty());
}

TEST(MidiReaderTest, RunningStatusAndVelocityZeroNoteOffs) {
  TrackWriter track(/*running_status=*/true);
  track.note_on(0, 2, 64, 100);
  track.note_off(240, 2, 64, /*as_note_on=*/true);  // 9n with velocity 0, running status
  track.note_on(0, 2, 67, 100);
  track.note_off(240, 2, 67, true);
  track.end_of_track(0);
  std::string bytes = file_bytes(0, 480, {track.chunk()});
  // Only the first message carries its status byte.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x92'), 1);
  ReadResult read = read_midi(bytes);
  ASSERT_TRUE(read.ok) << read.error.what;
  ASSERT_EQ(read.file.notes.size(), 2u);
  EXPECT_EQ(read.file.notes[0].channel, 2);
  // 240 ticks of 480 a quarter at 120 beats a minute: 0.25 s.
  EXPECT_EQ(read.file.notes[0].end_us, 250000);
  EXPECT_EQ(read.file.notes[1].start_us, 250000);
  EXPECT_EQ(read.file.notes[1].end_us, 500000);
}

TEST(MidiReaderTest, NotesOfAllTracksComeByStartThenTrackThenPitch) {
  // Struck in an order of their own: a chord from the top down, one key on two channels of a
  // track at once (kept in the order read), and a second track that starts before the first
  // has ended.
  TrackWriter first;
  first.note_on(0, 1, 64, 90);  // on the second channel, read first
  first.note_on(0, 0, 64, 91);
  first.note_on(0, 0, 60, 92);
  first.note_off(480, 0, 60);
  first.note_on(0, 0, 72, 93);
  first.note_off(480, 0, 72);
  first.end_of_track(0);
  TrackWriter second;
  second.note_on(0, 0, 48, 94);
  second.note_on(240, 0, 50, 95);
  second.note_on(240, 0, 52, 96);
  second.end_of_track(480);
  ReadResult read = read_midi(file_bytes(1, 480, {first.chunk(), second.chunk()}));
  ASSERT_TRUE(read.ok) << read.error.what;
  std::vector<std::tuple<int64_t, int, int, int>> order;  // start, track, pitch, velocity
  for (const Note& note : read.file.notes) {
    order.emplace_back(note.start_us, note.track, note.pitch, note.velocity);
  }
  EXPECT_EQ(order,
            (std::vector<std::tuple<int64_t, int, int, int>>{{0, 0, 60, 92},
                                                             {0, 0, 64, 90},
                                                             {0, 0, 64, 91},
                                                             {0, 1, 48, 94},
                                                             {250000, 1, 50, 95},
                                                             {500000, 0, 72, 93},
                                                             {500000, 1, 52, 96}}));
}

TEST(MidiReaderTest, SkipsSysexUnknownMetaAndUnknownChunks) {
  TrackWriter track;
  track.sysex(0, std::string("\x7E\x7F\x09\x01\xF7", 5));
  track.meta(0, 0x7F, "sequencer data");
  track.meta(0, 0x01, "a text event");
  track.program_change(0, 0, 33);
  track.note_on(10, 0, 40, 80);
  track.note_off(10, 0, 40);
  track.end_of_track(0);
  std::string bytes = file_bytes(0, 96, {track.chunk()});
  bytes.insert(14, "XFIH" + std::string("\0\0\0\3abc", 7));  // a chunk of no known type
  ReadResult read = read_midi(bytes);
  ASSERT_TRUE(read.ok) << read.error.what;
  ASSERT_EQ(read.file.notes.size(), 1u);
  EXPECT_EQ(read.file.notes[0].program, 33);
  EXPECT_EQ(read.file.notes[0].start_us, 52083);  // 10 ticks of 96 a half-second quarter
  ASSERT_EQ(read.file.warnings.size(), 1u);
  EXPECT_EQ(read.file.warnings[0].offset, 14u);
}

TEST(MidiReaderTest, SmpteDivision) {
  TrackWriter track;
  track.tempo(0, 1000000);  // no effect: SMPTE time is fixed
  track.note_on(0, 0, 72, 64);
  track.note_off(100, 0, 72);
  track.end_of_track(0);
  // 25 frames a second, 40 ticks a frame: 1000 ticks a second.
  uint16_t division = static_cast<uint16_t>((static_cast<uint8_t>(-25) << 8) | 40);
  ReadResult read = read_midi(file_bytes(0, division, {track.chunk()}));
  ASSERT_TRUE(read.ok) << read.error.what;
  EXPECT_TRUE(read.file.division.smpte);
  EXPECT_EQ(read.file.notes[0].end_us, 100000);
}

TEST(MidiReaderTest, NotesLeftSoundingAndStruckAgain) {
  TrackWriter track;
  track.note_on(0, 0, 60, 64);
  track.note_on(100, 0, 60, 64);  // again, before its note off: the first ends here
  track.note_on(0, 1, 62, 64);
  track.note_off(100, 0, 60);
  // 62 on channel 2 is never let go, and the track has no end-of-track event.
  ReadResult read = read_midi(file_bytes(0, 480, {track.chunk()}));
  ASSERT_TRUE(read.ok) << read.error.what;
  ASSERT_EQ(read.file.notes.size(), 3u);
  // Ticks of 500000 / 480 microseconds: 100 of them are 104167.
  EXPECT_EQ(read.file.notes[0].end_us, 104167);
  EXPECT_EQ(read.file.notes[1].start_us, 104167);
  EXPECT_EQ(read.file.notes[1].end_us, 208333);
  EXPECT_TRUE(read.file.notes[2].ended_by_track_end);
  EXPECT_EQ(read.file.notes[2].end_us, 208333);
  EXPECT_EQ(read.file.warnings.size(), 2u);  // no end of track, a note left sounding
}

TEST(MidiReaderTest, RiffWrappedFile) {
  std::string smf = tempo_change_file();
  std::string riff = "RIFF";
  auto le32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  riff += le32(static_cast<uint32_t>(smf.size() + 12)) + "RMID" + "data" +
          le32(static_cast<uint32_t>(smf.size())) + smf;
  EXPECT_TRUE(looks_like_midi(riff));
  ReadResult read = read_midi(riff);
  ASSERT_TRUE(read.ok) << read.error.what;
  EXPECT_EQ(read.file.notes.size(), 4u);
}

TEST(MidiReaderTest, RefusalsNameTheByte) {
  struct Case {
    std::string bytes;
    size_t offset;
    const char* says;
  };
  std::string header = "MThd" + std::string("\0\0\0\6", 4);
  std::string track_head = "MTrk" + std::string("\0\0\0", 3);
  Case cases[] = {
      {"RIFF....", 0, "not a MIDI file"},
      {header + std::string("\0\2\0\1\1\xE0", 6), 8, "format 2"},
      {header + std::string("\0\3\0\1\1\xE0", 6), 8, "unknown format 3"},
      {header + std::string("\0\0\0\1\0\0", 6), 12, "0 ticks"},
      {header + std::string("\0\0\0\1\xE5\x28", 6), 12, "SMPTE division of 27"},
      {header + std::string("\0\0\0\1\1\xE0", 6), 14, "ends before track 1"},
      {header + std::string("\0\0\0\1\1\xE0", 6) + track_head + "\x09" +
           std::string("\0\x90\x3C", 3),
       25, "ends inside track 1"},
      // A data byte with no status before it.
      {header + std::string("\0\0\0\1\1\xE0", 6) + track_head + "\x03" +
           std::string("\0\x3C\x40", 3),
       23, "data byte where an event"},
      // A five-byte delta time.
      {header + std::string("\0\0\0\1\1\xE0", 6) + track_head + "\x05" + "\x81\x81\x81\x81\x01", 25,
       "more than four bytes"},
      // A status byte where a data byte should be.
      {header + std::string("\0\0\0\1\1\xE0", 6) + track_head + "\x04" +
           std::string("\0\x90\x3C\x90", 4),
       25, "where a data byte"},
      // A realtime byte is no event of a file.
      {header + std::string("\0\0\0\1\1\xE0", 6) + track_head + "\x02" + std::string("\0\xF8", 2),
       23, "0xf8"},
      // A track that ends after a delta time, its next chunk's bytes behind it.
      {header + std::string("\0\0\0\1\1\xE0", 6) + track_head + "\x01" + std::string("\0", 1) +
           "XFIH" + std::string("\0\0\0\0", 4),
       23, "after a delta time"},
      // A meta event longer than its track.
      {header + std::string("\0\0\0\1\1\xE0", 6) + track_head + "\x04" +
           std::string("\0\xFF\x03\x09", 4),
       26, "inside a meta event"},
  };
  for (const Case& c : cases) {
    ReadResult read = read_midi(c.bytes);
    ASSERT_FALSE(read.ok) << c.says;
    EXPECT_EQ(read.error.offset, c.offset) << c.says << ": " << read.error.what;
    EXPECT_NE(read.error.what.find(c.says), std::string::npos) << read.error.what;
  }
}

// Notes struck one after the other, each ending the one before: `tracks` tracks of `notes`
// notes each, on keys that repeat.
std::string many_notes(size_t tracks, size_t notes) {
  std::vector<std::string> chunks;
  for (size_t t = 0; t < tracks; ++t) {
    TrackWriter track;
    for (size_t n = 0; n < notes; ++n) track.note_on(n ? 1 : 0, 0, 60 + n % 12, 90);
    track.end_of_track(0);
    chunks.push_back(track.chunk());
  }
  return file_bytes(1, 480, chunks);
}

TEST(MidiReaderTest, AMillionNotesAreReadAndOneMoreIsRefusedWhereItStands) {
  ReadResult read = read_midi(many_notes(2, MAX_NOTES / 2));
  ASSERT_TRUE(read.ok) << read.error.what;
  EXPECT_EQ(read.file.notes.size(), MAX_NOTES);
  std::string bytes = many_notes(1, MAX_NOTES + 1);
  read = read_midi(bytes);
  ASSERT_FALSE(read.ok);
  EXPECT_EQ(read.error.what,
            "the file holds more than 1000000 notes, the most read: no song "
            "has so many");
  // The last note's two data bytes, after its delta time, before the end of the track.
  EXPECT_EQ(read.error.offset, bytes.size() - 4 - 2);
}

TEST(MidiReaderTest, WarningsOfManyTracksAreCounted) {
  // Every track leaves its note sounding: 30 tracks, 30 warnings, of which 20 are kept.
  ReadResult read = read_midi(many_notes(30, 1));
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.file.warnings.size(), 21u);
  EXPECT_NE(read.file.warnings[0].what.find("track 1 ends with 1 notes sounding"),
            std::string::npos)
      << read.file.warnings[0].what;
  EXPECT_EQ(read.file.warnings.back().what, "10 more warnings of these kinds left out");
  EXPECT_EQ(read.file.tracks.size(), 30u);
  for (const Note& note : read.file.notes) EXPECT_TRUE(note.ended_by_track_end);
}

TEST(MidiReaderTest, TruncatedAtEveryLengthFailsInsideTheBytes) {
  std::string bytes = tempo_change_file();
  for (size_t size = 0; size < bytes.size(); ++size) {
    ReadResult read = read_midi(bytes.substr(0, size));
    ASSERT_FALSE(read.ok) << size;
    EXPECT_LE(read.error.offset, size) << size;
  }
  EXPECT_TRUE(read_midi(bytes).ok);
}

TEST(MidiReaderTest, FlippedBytesNeverReadOutside) {
  std::string bytes = tempo_change_file();
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (unsigned flip : {0x01u, 0x80u, 0xFFu}) {
      std::string changed = bytes;
      changed[at] = static_cast<char>(changed[at] ^ flip);
      ReadResult read = read_midi(changed);
      if (!read.ok) {
        EXPECT_LE(read.error.offset, changed.size()) << at;
        continue;
      }
      for (const Note& note : read.file.notes) {
        EXPECT_LE(note.start_us, note.end_us);
        EXPECT_LT(note.pitch, 128);
        EXPECT_LT(note.track, read.file.tracks.size());
      }
    }
  }
}

TEST(MidiFormatTest, VariableLengthQuantities) {
  struct Case {
    uint32_t value;
    std::string bytes;
  } cases[] = {{0, std::string(1, '\0')},
               {0x40, "\x40"},
               {0x7F, "\x7F"},
               {0x80, std::string("\x81\x00", 2)},
               {0x2000, std::string("\xC0\x00", 2)},
               {0x3FFF, "\xFF\x7F"},
               {0x4000, std::string("\x81\x80\x00", 3)},
               {0x0FFFFFFF, "\xFF\xFF\xFF\x7F"}};
  for (const Case& c : cases) {
    std::string out;
    put_vlq(&out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
  }
}

TEST(MidiFormatTest, NoteNames) {
  EXPECT_EQ(note_name(60), "c4");
  EXPECT_EQ(note_name(69), "a4");
  EXPECT_EQ(note_name(61), "c#4");
  EXPECT_EQ(note_name(119), "b8");
  EXPECT_EQ(note_name(0), "c-1");
  EXPECT_EQ(note_number(4, 9), 69);
}

}  // namespace
}  // namespace midi
}  // namespace songpack
