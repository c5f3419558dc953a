// The import as the commands use it: bytes in, songs and messages out, then the plan, whose
// headers the packer reads back to the songs.
#include "import/song_import.h"

#include <gtest/gtest.h>

#include "extract/scratch_file.h"
#include "extract/song_extraction.h"
#include "io/line_reader.h"
#include "midi/midi_reader.h"
#include "midi/midi_writer.h"
#include "support/fake_file_system.h"

namespace songpack {
namespace {

const char COLLECTION[] =
    "# my tunes\n"
    "Tune One:D=4,O=5,B=100:C,E.6,h\n"
    "\n"
    "short:d=4,o=5,b=100:c,64e\n"
    "bad:d=4,o=5,b=100:c,x\n"
    "say \"hi\":d=8,o=6,b=125:c,d\n"
    "; the end\n";

std::vector<std::string> texts(const SourceImport& source) {
  std::vector<std::string> texts;
  for (const ImportedSong& song : source.songs) texts.push_back(song.text);
  return texts;
}

std::vector<std::string> formatted(const std::vector<Diagnostic>& messages) {
  std::vector<std::string> lines;
  for (const Diagnostic& message : messages) lines.push_back(format_diagnostic(message));
  return lines;
}

TEST(SongImportTest, ACollectionInThePortableForm) {
  SourceImport source = import_source("tunes.txt", COLLECTION);
  EXPECT_FALSE(source.midi);
  EXPECT_EQ(texts(source),
            (std::vector<std::string>{"Tune One:d=4,o=5,b=100:c,e6.,b", "short:d=4,o=5,b=100:c,32e",
                                      "say _hi_:d=8,o=6,b=125:c,d"}));
  EXPECT_EQ(source.songs[0].origin, "tunes.txt, line 2");
  EXPECT_EQ(source.songs[0].line, 2u);
  // The refusal, then each repair where it was made, with the text before and after.
  EXPECT_EQ(formatted(source.messages),
            (std::vector<std::string>{
                "tunes.txt:5:21: not in ring tone notation: expected a note: a to g, h, or p for "
                "a pause, found 'x': skipped",
                "tunes.txt:2:10: note: \"D=4\" written \"d=4\", and 4 more: a capital letter: "
                "many players read lower case only [capital]",
                "tunes.txt:2:26: note: \"E.6\" written \"e6.\": the dot before the octave: the "
                "notation's grammar has it after (\"c6.\") [dot-before-octave]",
                "tunes.txt:2:30: note: \"h\" written \"b\": 'h' for b: written 'b' [letter-h]",
                "tunes.txt:4:23: warning: \"64e\" written \"32e\": a duration of 64 is none the "
                "notation has: the nearest length, 38 ms longer [duration-outside]",
                "tunes.txt:6:1: warning: the name \"say \"hi\"\" became \"say _hi_\": a header "
                "carries it so"}));
  EXPECT_EQ(source.messages[1].rule, "capital");
}

TEST(SongImportTest, ACollectionAsWrittenAndRefusedSongsKept) {
  ImportOptions options;
  options.form = TextForm::AsWritten;
  options.keep_refused = true;
  SourceImport source = import_source("tunes.txt", COLLECTION, options);
  // As written, but for what the parser refuses.
  EXPECT_EQ(texts(source),
            (std::vector<std::string>{"Tune One:D=4,O=5,B=100:C,E.6,h", "short:d=4,o=5,b=100:c,32e",
                                      "bad:d=4,o=5,b=100:c,x", "say _hi_:d=8,o=6,b=125:c,d"}));
  EXPECT_TRUE(source.songs[2].refused);
  EXPECT_FALSE(has_error(source.messages));
  EXPECT_EQ(import_source("empty.txt", "# nothing\n").messages.back().text, "no song in the file");
}

TEST(SongImportTest, AMidiFileToAHeaderThePackerReadsBack) {
  midi::TrackWriter track;
  track.track_name(0, "Scale: up");
  track.tempo(0, 480000);  // 125 beats a minute
  for (int i = 0; i < 8; ++i) {
    track.note_on(0, 0, 60 + 2 * i, 100);
    track.note_off(240, 0, 60 + 2 * i);
  }
  track.end_of_track(0);
  std::string bytes = midi::file_bytes(0, 480, {track.chunk()});
  SourceImport source = import_source("scale.mid", bytes);
  ASSERT_EQ(source.songs.size(), 1u) << formatted(source.messages)[0];
  EXPECT_TRUE(source.midi);
  EXPECT_EQ(source.songs[0].text, "Scale- up:d=8,o=4,b=125:c,d,e,f#,g#,a#,c5,d5");
  ImportPlan plan = plan_import(songs_to_write(source, "scale.mid"), {{{"minuet.h", 100}}, {}});
  ASSERT_TRUE(plan.ok);
  ASSERT_EQ(plan.files.size(), 1u);
  EXPECT_EQ(plan.files[0].file_name, "scale-_up.h");
  EXPECT_EQ(plan.list_lines, std::vector<std::string>{"scale-_up.h"});
  // The packer's own extraction gives the song's text back from the header.
  FakeFileSystem fs;
  fs.create(plan.files[0].file_name, planned_header(plan.files[0]));
  LineReader reader(fs, plan.files[0].file_name);
  struct : TextSink {
    void write(const char* data, size_t n) override { text.append(data, n); }
    std::string text;
  } sink;
  ASSERT_TRUE(copy_song_text(reader, sink));
  EXPECT_EQ(sink.text, source.songs[0].text);
  EXPECT_EQ(
      planned_header(plan.files[0]).rfind("// Scale- up: imported from scale.mid, track 1 ", 0),
      0u);
}

TEST(SongImportTest, MidiErrorsAndVoices) {
  SourceImport source = import_source("bad.mid", std::string("MThd\0\0\0\6\0\0\0\1\1", 13));
  EXPECT_TRUE(source.songs.empty());
  EXPECT_EQ(formatted(source.messages),
            std::vector<std::string>{"bad.mid: byte 13: the file ends inside its header"});
  midi::TrackWriter drums;
  drums.end_of_track(0);
  source = import_source("silent.mid", midi::file_bytes(0, 480, {drums.chunk()}));
  EXPECT_EQ(source.messages.back().text, "the file has no notes");
  EXPECT_EQ(source.messages.back().severity, Severity::Error);
}

TEST(SongImportTest, Export) {
  SongExport exported = export_song("songlib.dat", "x:d=4,o=5,b=100:c,p,e");
  ASSERT_TRUE(exported.ok);
  midi::ReadResult read = midi::read_midi(exported.midi);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.file.notes.size(), 2u);
  SongExport refused = export_song("songlib.dat", "x:d=4,o=5,b=100:c,q");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(format_diagnostic(refused.messages[0]),
            "songlib.dat: byte 18: not in ring tone notation: expected a note: a to g, h, or p "
            "for a pause, found 'q'");
}

TEST(SongImportTest, PortableMessages) {
  std::vector<std::string> lines =
      formatted(portable_messages("tunes.txt", "x:d=4,o=5,b=120:C,D", 3, 5));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "tunes.txt:3:15: warning: b=120 is no classic tempo (the nearest is "
                       "125) [tempo-not-classic]",
                       "tunes.txt:3:21: warning: a capital letter: many players read lower "
                       "case only [capital] (2 times)"}));
  lines = formatted(portable_messages("songlib.dat", "x:d=4,o=5,b=100:h"));
  EXPECT_EQ(lines, std::vector<std::string>{
                       "songlib.dat: warning: byte 16: 'h' for b: write 'b' [letter-h]"});
}

TEST(SongImportTest, CleanNames) {
  struct Case {
    const char* name;
    const char* clean;
  } cases[] = {{"Minuet", "Minuet"},
               {"a:b", "a-b"},
               {" x ", "x"},
               {"", "song"},
               {"q\"u;o\\te", "q_u_o_te"},
               {"a?\?=", "a?_="},
               {"t\ta\nb", "t a_b"},
               {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}};
  for (const Case& c : cases) EXPECT_EQ(clean_song_name(c.name), c.clean) << c.name;
}

}  // namespace
}  // namespace songpack
