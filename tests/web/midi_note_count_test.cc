#include "web/midi_note_count.h"

#include <gtest/gtest.h>

#include "midi/midi_format.h"
#include "midi/midi_reader.h"
#include "midi/midi_writer.h"
#include "web/song_intake.h"

namespace songpack {
namespace {

// A track of every kind of event around its notes: 3 notes, ended by a note off, a note on
// of velocity 0, and the track's end.
std::string busy_track(int channel) {
  midi::TrackWriter track;
  track.track_name(0, "busy");
  track.sysex(0, std::string("\x7E\x7F\x09\x01\xF7", 5));
  track.program_change(0, channel, 5);
  track.note_on(0, channel, 60, 90);
  track.meta(10, 0x7F, "unknown");
  track.note_off(100, channel, 60);
  track.note_on(0, channel, 62, 90);
  track.tempo(0, 400000);
  track.note_off(100, channel, 62, /*as_note_on=*/true);
  track.note_on(0, channel, 64, 1);
  track.end_of_track(100);
  return track.chunk();
}

std::string riff_wrapped(const std::string& midi_bytes) {
  auto u32le = [](size_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
  };
  const std::string info = "INFO";  // a chunk before the data, as RIFF allows
  std::string body = "RMID" + std::string("LIST") + u32le(info.size()) + info;
  body += "data" + u32le(midi_bytes.size()) + midi_bytes;
  return "RIFF" + u32le(body.size()) + body;
}

TEST(MidiNoteCountTest, CountsTheNotesTheReaderMakes) {
  const std::string two_tracks = midi::file_bytes(1, 480, {busy_track(0), busy_track(9)});
  std::string unknown_chunk_between = midi::file_bytes(1, 480, {busy_track(0)});
  unknown_chunk_between += std::string("XTRA\0\0\0\x02zz", 10) + busy_track(3);
  unknown_chunk_between[11] = 2;  // the header's track count
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"one track", midi::file_bytes(0, 96, {busy_track(2)})},
      {"two tracks", two_tracks},
      {"a chunk of unknown type between the tracks", unknown_chunk_between},
      {"a RIFF wrapper", riff_wrapped(two_tracks)},
      {"more track chunks than the header says",
       midi::file_bytes(1, 480, {busy_track(0)}) + busy_track(1)},
  };
  for (const auto& c : cases) {
    const midi::ReadResult read = midi::read_midi(c.bytes);
    ASSERT_TRUE(read.ok) << c.what << ": " << read.error.what;
    EXPECT_EQ(count_midi_notes(c.bytes), read.file.notes.size()) << c.what;
  }
  EXPECT_EQ(count_midi_notes(two_tracks), 6u);
}

TEST(MidiNoteCountTest, StopsWhereTheFormatBreaks) {
  const struct {
    const char* what;
    std::string bytes;
    size_t notes;
  } cases[] = {
      {"not a MIDI file", "tune:d=4:c", 0},
      {"a header that ends early", std::string("MThd\0\0\0\x06\0\0", 10), 0},
      // A note on, then a status byte where its second data byte should be.
      {"a broken track",
       midi::file_bytes(0, 96, {std::string("MTrk\0\0\0\x08\0\x90\x3C\x40\0\x3E\x90\0", 16)}), 1},
      {"a track longer than the file", midi::file_bytes(0, 96, {busy_track(0)}).substr(0, 30), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(count_midi_notes(c.bytes), c.notes) << c.what;
}

TEST(MidiNoteCountTest, TheIntakeLeavesOutAFileOfMoreNotesThanThePageReads) {
  midi::TrackWriter track;
  for (size_t i = 0; i <= PAGE_MIDI_NOTE_LIMIT; ++i) track.note_on(1, 0, 36 + i % 64, 64);
  track.end_of_track(0);
  const std::string huge = midi::file_bytes(0, 480, {track.chunk()});
  Workspace workspace;
  workspace.files().put("data/!flist", "a.h\n");
  workspace.files().put("data/a.h", "\"a:d=4:c\"\n");
  for (IntakeKind kind : {IntakeKind::Any, IntakeKind::Midi}) {
    const IntakeReport report = take_in(workspace, {{"songs/huge.mid", huge}}, kind);
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_TRUE(report.messages[0].problem);
    EXPECT_EQ(intake_text(report.messages[0]),
              "songs/huge.mid: left out: 1000001 notes, more than the 1000000 the page reads of a "
              "MIDI file");
    EXPECT_EQ(report.songs_listed, 0u);
    EXPECT_EQ(workspace.files().paths(), (std::vector<std::string>{"data/!flist", "data/a.h"}));
  }
}

}  // namespace
}  // namespace songpack
