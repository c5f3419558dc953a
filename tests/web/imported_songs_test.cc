#include "web/imported_songs.h"

#include <gtest/gtest.h>

#include "midi/midi_writer.h"
#include "notation/rtttl.h"
#include "web/song_intake.h"
#include "web/web_session.h"

namespace songpack {
namespace {

// A MIDI file of `text`, as `songlib export` writes it.
std::string midi_of(const std::string& text) {
  RtttlParse parse = parse_rtttl(text);
  EXPECT_TRUE(parse.ok) << text;
  return midi::song_file(parse.song);
}

std::vector<std::string> texts(const std::vector<PageMessage>& messages) {
  std::vector<std::string> lines;
  for (const PageMessage& message : messages) lines.push_back(shown_text(message));
  return lines;
}

bool any_starts_with(const std::vector<PageMessage>& messages, const std::string& start) {
  for (const std::string& line : texts(messages)) {
    if (line.rfind(start, 0) == 0) return true;
  }
  return false;
}

TEST(ImportedSongsTest, AMidiFileBecomesASlotWithTheImportsFiguresBesideIt) {
  WebSession session;
  const std::string song = "minuet:d=8,o=5,b=125:4d,g,a,b,c6,4d6,4g,4g";
  IntakeReport report =
      take_in(session.workspace(), {{"songs/minuet.mid", midi_of(song)}}, IntakeKind::Any);
  ASSERT_EQ(report.messages.size(), 1u);
  EXPECT_EQ(intake_text(report.messages[0]), "songs/minuet.mid: 1 song listed");
  EXPECT_FALSE(report.messages[0].problem);
  EXPECT_EQ(session.workspace().list_lines(), (std::vector<std::string>{"minuet.h"}));
  const std::string* header = session.workspace().files().find("data/minuet.h");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->rfind("// minuet: imported from songs/minuet.mid, track 1 \"minuet\"", 0), 0u)
      << *header;

  const SessionState& state = session.refresh();
  ASSERT_EQ(state.slots.size(), 1u);
  // The same notes, in the portable form's own choice of default duration.
  EXPECT_EQ(state.slots[0].text, "minuet:d=4,o=5,b=125:d,8g,8a,8b,8c6,d6,g,g");
  const std::vector<PageMessage>& said = state.slots[0].import_messages;
  EXPECT_TRUE(any_starts_with(said, "songlib: songs/minuet.mid: note: took track 1 \"minuet\""));
  EXPECT_TRUE(any_starts_with(
      said, "songlib: songs/minuet.mid: note: 8 notes in, 8 out and 0 pauses; b=125"));
  EXPECT_TRUE(state.slots[0].check_messages.empty());
  // A header taken in under its name is no longer the import's song.
  take_in(session.workspace(),
          {{"minuet.h", "const char s[] PROGMEM =\n\"minuet:d=4,o=5,b=125:c\";\n"}},
          IntakeKind::Headers);
  EXPECT_TRUE(session.refresh().slots[0].import_messages.empty());
}

TEST(ImportedSongsTest, WhatDoesNotFitTheLibraryIsNotTakenIn) {
  Workspace workspace;
  std::string list;
  for (int i = 0; i < 95; ++i) {
    const std::string name = "s" + std::to_string(i) + ".h";
    workspace.files().put("data/" + name, "const char s[] PROGMEM =\n\"s:d=4,o=5,b=125:c\";\n");
    list += name + "\n";
  }
  workspace.files().put("data/!flist", list);
  size_t listed = 99;
  std::vector<IntakeMessage> said =
      import_into(workspace, {"two.txt", "one:d=4,o=5,b=125:c\ntwo:d=4,o=5,b=125:d\n"}, &listed);
  EXPECT_EQ(listed, 0u);
  EXPECT_EQ(workspace.list_lines().size(), 95u);
  EXPECT_EQ(workspace.files().find("data/one.h"), nullptr);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(intake_text(said[0]),
            "songlib: two.txt:2: the song list would hold 97 songs: a library has 96 slots");
  ASSERT_TRUE(said[0].diagnostic);
  EXPECT_EQ(said[0].diagnostic->line, 2u);
  EXPECT_TRUE(said[0].problem);
  EXPECT_EQ(intake_text(said[1]), "two.txt: 0 songs listed: the songs do not fit the library");
  EXPECT_TRUE(said[1].problem);
}

TEST(ImportedSongsTest, NamesTakeNoFileOrFolderOfTheDataFolder) {
  Workspace workspace;
  workspace.files().put("data/!flist", "");
  workspace.files().put("data/tune.h", "not listed, but there\n");
  workspace.files().put("data/song.h/old.h", "in a folder of a header's name\n");
  size_t listed = 0;
  import_into(workspace, {"t.txt", "tune:d=4,o=5,b=125:c\nsong:d=4,o=5,b=125:d\n"}, &listed);
  EXPECT_EQ(listed, 2u);
  EXPECT_EQ(*workspace.files().find("data/tune.h"), "not listed, but there\n");
  EXPECT_EQ(workspace.list_lines(), (std::vector<std::string>{"tune-2.h", "song-2.h"}));
}

TEST(ImportedSongsTest, ThePortableNotesOfASlotAreAmongItsNotes) {
  WebSession session;
  session.workspace().files().put("data/!flist", "odd.h\n");
  session.workspace().files().put("data/odd.h",
                                  "const char s[] PROGMEM =\n\"odd:d=4,o=5,b=123:c.6\";\n");
  const SessionState& state = session.refresh();
  ASSERT_EQ(state.slots.size(), 1u);
  EXPECT_EQ(texts(state.slots[0].check_messages),
            (std::vector<std::string>{
                "note: slot 0: byte 12: b=123 is no classic tempo (the nearest is 125) "
                "[tempo-not-classic]",
                "note: slot 0: byte 19: the dot before the octave: the notation's grammar has it "
                "after (\"c6.\") [dot-before-octave]"}));
}

}  // namespace
}  // namespace songpack
