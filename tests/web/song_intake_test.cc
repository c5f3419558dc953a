#include "web/song_intake.h"

#include <gtest/gtest.h>

#include "midi/midi_reader.h"
#include "midi/midi_writer.h"
#include "web/web_session.h"

namespace songpack {
namespace {

const std::string SONG = "const char s[] PROGMEM =\n\"tune:d=4,o=5,b=100:c\";\n";

std::vector<std::string> texts(const std::vector<PageMessage>& messages) {
  std::vector<std::string> all;
  for (const PageMessage& message : messages) all.push_back(shown_text(message));
  return all;
}

std::vector<std::string> texts(const std::vector<IntakeMessage>& messages) {
  std::vector<std::string> all;
  for (const IntakeMessage& message : messages) all.push_back(intake_text(message));
  return all;
}

TEST(SongIntakeTest, AFoldersListMakesItsFolderTheDataFolder) {
  Workspace workspace;
  workspace.files().put("data/old.h", SONG);
  IntakeReport report = take_in(workspace,
                                {{"project/data/!flist", "a.h\nsub/b.h\n"},
                                 {"project/data/a.h", SONG},
                                 {"project/data/sub/b.h", SONG},
                                 {"project/data/backup/!flist", "x.h\n"},
                                 {"project/songlib.dat", "old library"}},
                                IntakeKind::Folder);
  EXPECT_EQ(
      workspace.files().paths(),
      (std::vector<std::string>{"data/!flist", "data/a.h", "data/backup/!flist", "data/sub/b.h"}));
  EXPECT_EQ(report.songs_listed, 2u);
  EXPECT_EQ(texts(report.messages),
            (std::vector<std::string>{"project/data/!flist: 2 songs listed",
                                      "1 files outside project/data/ left out"}));
}

TEST(SongIntakeTest, HeadersAreListedOnceEachInTheListsOwnLineEnds) {
  Workspace workspace;
  workspace.files().put("data/!flist", "a.h\r\nb.h");  // no line end after the last line
  workspace.files().put("data/a.h", SONG);
  IntakeReport report = take_in(
      workspace, {{"z.h", SONG}, {"a.h", SONG + "// new\n"}, {"c.h", SONG}}, IntakeKind::Any);
  EXPECT_EQ(*workspace.files().find("data/!flist"), "a.h\r\nb.h\r\nc.h\r\nz.h\r\n");
  EXPECT_EQ(*workspace.files().find("data/a.h"), SONG + "// new\n");
  EXPECT_EQ(report.songs_listed, 2u);
  EXPECT_EQ(texts(report.messages),
            (std::vector<std::string>{"a.h: replaced", "c.h: listed as slot 2",
                                      "z.h: listed as slot 3"}));
}

TEST(SongIntakeTest, ListedBehindACtrlZTheBuildWouldNotSeeIt) {
  Workspace workspace;
  workspace.files().put("data/!flist",
                        "a.h\n\x1A"
                        "ignored.h\n");
  take_in(workspace, {{"b.h", SONG}}, IntakeKind::Headers);
  EXPECT_EQ(workspace.list_lines(), (std::vector<std::string>{"a.h", "b.h"}));
}

TEST(SongIntakeTest, RingTonesAreImportedWithWhatTheImportSaidBesideTheirSlots) {
  WebSession session;
  const std::string tones =
      "Tune One:d=4,o=5,b=120:c,e,g\n"
      "tune one:d=8,o=6,b=90:c,p,2e\n"
      "no song here\n"
      "blanks: d=4 , o=5 , b=100 : a , b\n";
  IntakeReport report = take_in(session.workspace(), {{"tones.rtttl", tones}}, IntakeKind::Any);
  EXPECT_EQ(session.workspace().list_lines(),
            (std::vector<std::string>{"tune_one.h", "tune_one_2.h", "blanks.h"}));
  ASSERT_EQ(report.messages.size(), 2u);
  EXPECT_TRUE(report.messages[0].problem);
  EXPECT_EQ(intake_text(report.messages[0])
                .rfind("songlib: tones.rtttl:3:13: not in ring tone notation", 0),
            0u)
      << intake_text(report.messages[0]);
  EXPECT_EQ(intake_text(report.messages[1]), "tones.rtttl: 3 songs listed, 1 line left out");
  EXPECT_EQ(report.songs_listed, 3u);

  const SessionState& state = session.refresh();
  ASSERT_EQ(state.build_status, EXIT_OK);
  EXPECT_TRUE(state.build_messages.empty());
  ASSERT_EQ(state.slots.size(), 3u);
  // In the portable form, which the check has no note about.
  EXPECT_EQ(state.slots[0].text, "Tune One:d=4,o=5,b=125:c,e,g");
  EXPECT_EQ(state.slots[1].text, "tune one 2:d=8,o=6,b=90:c,p,2e");
  EXPECT_EQ(state.slots[2].text, "blanks:d=4,o=5,b=100:a,b");
  for (const SlotState& slot : state.slots) {
    EXPECT_TRUE(slot.build_messages.empty());
    EXPECT_TRUE(slot.check_messages.empty()) << shown_text(slot.check_messages[0]);
  }
  EXPECT_EQ(texts(state.slots[0].import_messages),
            (std::vector<std::string>{
                "songlib: tones.rtttl:1:1: warning: b=120 became b=125: the song plays 4% faster "
                "[tempo-not-classic]"}));
  EXPECT_EQ(texts(state.slots[1].import_messages),
            (std::vector<std::string>{
                "songlib: tones.rtttl:2: warning: the name \"tune one\" is another song's of this "
                "import: this one is \"tune one 2\""}));
  EXPECT_EQ(texts(state.slots[2].import_messages),
            (std::vector<std::string>{"songlib: tones.rtttl:4:8: note: \" d=4 \" written "
                                      "\"d=4\", and 4 more: a blank: some players stop at it "
                                      "[blank]"}));
}

TEST(SongIntakeTest, AnAbcFileGivesASongATune) {
  WebSession session;
  IntakeReport report = take_in(session.workspace(),
                                {{"tunes.abc",
                                  "X:1\nT:Up\nL:1/4\nQ:1/4=125\nK:C\nC D E F|\n\n"
                                  "X:2\nT:Down\nL:1/4\nQ:1/4=125\nK:C\nF E D C|\n"}},
                                IntakeKind::Any);
  EXPECT_EQ(session.workspace().list_lines(), (std::vector<std::string>{"up.h", "down.h"}));
  EXPECT_EQ(report.songs_listed, 2u);
  const SessionState& state = session.refresh();
  ASSERT_EQ(state.slots.size(), 2u);
  EXPECT_EQ(state.slots[0].text, "Up:d=4,o=4,b=125:c,d,e,f");
}

TEST(SongIntakeTest, ATextFileIsRingTonesUnlessHeadersAreAskedFor) {
  Workspace workspace;
  take_in(workspace, {{"notes.txt", "x:d=4:c\n"}}, IntakeKind::Headers);
  EXPECT_EQ(workspace.list_lines(), (std::vector<std::string>{"notes.txt"}));
  take_in(workspace, {{"more.txt", "x:d=4:c\n"}}, IntakeKind::Any);
  EXPECT_EQ(workspace.list_lines(), (std::vector<std::string>{"notes.txt", "x.h"}));
  // Its song in the portable form, with every setting.
  EXPECT_NE(workspace.files().find("data/x.h")->find("\"x:d=4,o=6,b=63:\"\n\"c\";"),
            std::string::npos)
      << *workspace.files().find("data/x.h");
}

// A MIDI file of more notes than any song is refused by the reader at the first note past
// its cap, and nothing of it is taken in.
TEST(SongIntakeTest, AMidiFileOfMoreNotesThanTheReaderTakesIsLeftOut) {
  midi::TrackWriter track;
  for (size_t i = 0; i <= midi::MAX_NOTES; ++i) track.note_on(1, 0, 36 + i % 64, 64);
  track.end_of_track(0);
  const std::string huge = midi::file_bytes(0, 480, {track.chunk()});
  Workspace workspace;
  workspace.files().put("data/!flist", "a.h\n");
  workspace.files().put("data/a.h", "\"a:d=4:c\"\n");
  for (IntakeKind kind : {IntakeKind::Any, IntakeKind::Midi}) {
    const IntakeReport report = take_in(workspace, {{"songs/huge.mid", huge}}, kind);
    ASSERT_EQ(report.messages.size(), 2u);
    EXPECT_TRUE(report.messages[0].problem);
    EXPECT_NE(intake_text(report.messages[0]).find("more than 1000000 notes"), std::string::npos)
        << intake_text(report.messages[0]);
    EXPECT_EQ(intake_text(report.messages[1]), "songs/huge.mid: 0 songs listed");
    EXPECT_EQ(report.songs_listed, 0u);
    EXPECT_EQ(workspace.files().paths(), (std::vector<std::string>{"data/!flist", "data/a.h"}));
  }
}

}  // namespace
}  // namespace songpack
