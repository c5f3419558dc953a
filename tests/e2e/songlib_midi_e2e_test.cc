// End-to-end: MIDI files written by an independent writer, Debian's python3-mido, and by
// `songlib export`, imported by the built songlib, packed, and played back by `songlib render
// --notes`, the notes the device plays; and `songlib check --portable` on texts that players
// read differently.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "support/e2e_support.h"

namespace songpack {
namespace {

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// A line of `songlib render --notes`.
struct PlayedNote {
  double start_ms = 0;
  double length_ms = 0;
  double hertz = 0;  // 0 for a pause
};

std::vector<PlayedNote> played_notes(const std::string& listing) {
  std::vector<PlayedNote> notes;
  std::istringstream lines(listing);
  PlayedNote note;
  while (lines >> note.start_ms >> note.length_ms >> note.hertz) notes.push_back(note);
  return notes;
}

// The notes alone, and each run of pauses as one: a MIDI file has only the time between
// notes, so that is what comes back of a song's pauses.
std::vector<PlayedNote> merged_pauses(const std::vector<PlayedNote>& notes) {
  std::vector<PlayedNote> merged;
  for (const PlayedNote& note : notes) {
    if (note.hertz == 0 && !merged.empty() && merged.back().hertz == 0) {
      merged.back().length_ms += note.length_ms;
    } else {
      merged.push_back(note);
    }
  }
  return merged;
}

std::vector<PlayedNote> sounding(const std::vector<PlayedNote>& notes) {
  std::vector<PlayedNote> kept;
  for (const PlayedNote& note : notes) {
    if (note.hertz != 0) kept.push_back(note);
  }
  return kept;
}

double hertz_of(int pitch) { return 440 * std::pow(2.0, (pitch - 69) / 12.0); }

// The figures of an import's report line: "15 notes in, 15 out and 9 pauses; b=250 on a grid
// of 30.0 ms; start error at most 13.3 ms, 4.1 ms on average; length ...".
struct Figures {
  int notes_in = 0, notes_out = 0, pauses = 0, tempo = 0;
  double grid_ms = 0, max_error_ms = 0, mean_error_ms = 0;
  std::string line;
};

bool read_figures(const std::string& err, Figures* figures) {
  size_t at = err.find(" notes in, ");
  if (at == std::string::npos) return false;
  at = err.rfind(": ", at) + 2;
  figures->line = err.substr(at, err.find('\n', at) - at);
  return std::sscanf(figures->line.c_str(),
                     "%d notes in, %d out and %d pauses; b=%d on a grid of %lf ms; start error at "
                     "most %lf ms, %lf ms on average",
                     &figures->notes_in, &figures->notes_out, &figures->pauses, &figures->tempo,
                     &figures->grid_ms, &figures->max_error_ms, &figures->mean_error_ms) == 7;
}

// A melody of the fixtures (mido_fixtures.py): beats from the start, and pitch.
struct SourceNote {
  double beat;
  int pitch;
};
const SourceNote TUNE[] = {{0, 76},   {1, 74},   {1.5, 72}, {2, 74},  {3, 76},
                           {4, 76},   {4.5, 76}, {5, 76},   {6, 74},  {7, 74},
                           {7.5, 74}, {8, 74},   {10, 76},  {11, 79}, {12, 79}};

class MidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunResult made = run_tool(PYTHON, dir_.path(), {{FIXTURE_SCRIPT, "."}, nullptr, ""});
    if (made.exit_status == 77) {
      GTEST_SKIP() << "python3-mido is not installed (Debian: python3-mido): no MIDI fixtures";
    }
    ASSERT_EQ(made.exit_status, 0) << made.err;
  }

  RunResult songlib(const std::vector<std::string>& args) {
    return run_tool(SONGLIB_BINARY, dir_.path(), {args, nullptr, ""});
  }
  // Imports `file` into a folder of its own, packs it there and returns what the import said.
  RunResult import_alone(const std::string& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"import", "-o", folder});
    RunResult imported = songlib(args);
    if (imported.exit_status == 0) {
      RunResult packed = songlib({"pack", "-C", folder, "-l", "!flist", "-o", "songlib.dat"});
      EXPECT_EQ(packed.exit_status, 0) << packed.err;
    }
    return imported;
  }
  std::vector<PlayedNote> render(const std::string& folder, const std::string& slot = "0") {
    RunResult notes = songlib({"render", slot, folder + "/songlib.dat", "--notes"});
    EXPECT_EQ(notes.exit_status, 0) << notes.err;
    return played_notes(notes.out);
  }

  TempDir dir_;
};

TEST_F(MidiTest, EveryFileComesInWithinHalfAGridStepAndPlaysAsReported) {
  for (const char* name : {"tempo_changes", "velocity_zero", "chords", "rests", "triplets", "long",
                           "band", "played", "low"}) {
    SCOPED_TRACE(name);
    const std::string folder = std::string("in_") + name;
    dir_.write(folder + "/!flist", "");
    RunResult imported = import_alone(folder, {std::string(name) + ".mid"});
    ASSERT_EQ(imported.exit_status, 0) << imported.err;
    EXPECT_TRUE(contains(imported.err, "songlib: " + std::string(name) + ".mid: note: took track"))
        << imported.err;
    Figures figures;
    ASSERT_TRUE(read_figures(imported.err, &figures)) << imported.err;
    // A start moves to the nearest point of the grid of 32nds at the tempo taken, or of a
    // finer grid that holds every start.
    const double thirty_second_ms = 60000.0 / figures.tempo / 8;
    EXPECT_LE(figures.max_error_ms, thirty_second_ms / 2 + 0.05) << figures.line;
    EXPECT_LE(figures.grid_ms, thirty_second_ms + 0.05) << figures.line;
    std::cout << "figures: " << name << ".mid: " << figures.line << "\n";

    RunResult check =
        songlib({"check", "--rtttl", "--portable", "--strict", folder + "/songlib.dat"});
    EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
    std::vector<PlayedNote> notes = render(folder);
    EXPECT_EQ(sounding(notes).size(), static_cast<size_t>(figures.notes_out));
    EXPECT_EQ(notes.size() - sounding(notes).size(), static_cast<size_t>(figures.pauses));
  }
}

TEST_F(MidiTest, NotesPlayWhereTheSourceHasThem) {
  // Format 0 at 100 beats a minute, note offs as note ons of velocity 0, an octave down.
  RunResult imported = import_alone("zero", {"velocity_zero.mid"});
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  std::vector<PlayedNote> notes = sounding(render("zero"));
  ASSERT_EQ(notes.size(), std::size(TUNE));
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_NEAR(notes[i].start_ms, TUNE[i].beat * 600, 0.001) << "note " << i + 1;
    EXPECT_NEAR(notes[i].hertz, hertz_of(TUNE[i].pitch - 12), 0.006) << "note " << i + 1;
  }
  // Tempo changes: 125 beats a minute, 90 from the fifth beat, 160 from the ninth.
  imported = import_alone("tempo", {"tempo_changes.mid"});
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  Figures figures;
  ASSERT_TRUE(read_figures(imported.err, &figures));
  auto source_ms = [](double beat) {
    if (beat <= 4) return beat * 60000 / 125;
    if (beat <= 8) return 4 * 60000.0 / 125 + (beat - 4) * 60000 / 90;
    return 4 * 60000.0 / 125 + 4 * 60000.0 / 90 + (beat - 8) * 60000 / 160;
  };
  notes = sounding(render("tempo"));
  ASSERT_EQ(notes.size(), std::size(TUNE));
  for (size_t i = 0; i < notes.size(); ++i) {
    // The figure is said to a tenth of a millisecond.
    EXPECT_NEAR(notes[i].start_ms, source_ms(TUNE[i].beat), figures.max_error_ms + 0.051)
        << "note " << i + 1;
    EXPECT_NEAR(notes[i].hertz, hertz_of(TUNE[i].pitch), 0.006) << "note " << i + 1;
  }
}

TEST_F(MidiTest, SaysWhichVoiceItTookAndWhichItLeft) {
  RunResult melody = import_alone("melody", {"band.mid"});
  ASSERT_EQ(melody.exit_status, 0) << melody.err;
  for (const char* said :
       {"songlib: band.mid: note: took track 5 \"Lead\", channel 4: 15 notes, c5 to g5",
        "songlib: band.mid: note: left track 2 \"Drums\", channel 10: 32 notes",
        "songlib: band.mid: note: left track 3 \"Bass\", channel 2: 16 notes",
        "songlib: band.mid: note: left track 4 \"Strings\", channel 3: 12 notes"}) {
    EXPECT_TRUE(contains(melody.err, said)) << said << "\n" << melody.err;
  }
  // The pad's chords of c4, e4 and g4: one note of each, by the rule asked for.
  struct Case {
    const char* rule;
    double first_hertz;
  } cases[] = {{"highest", hertz_of(67)}, {"lowest", hertz_of(60)}};
  for (const Case& c : cases) {
    const std::string folder = std::string("pad_") + c.rule;
    RunResult pad = import_alone(folder, {"band.mid", "--channel", "3", "--reduce", c.rule});
    ASSERT_EQ(pad.exit_status, 0) << pad.err;
    EXPECT_TRUE(contains(pad.err, "took all tracks, channel 3: 12 notes")) << pad.err;
    EXPECT_TRUE(contains(
        pad.err, std::string("8 notes of chords left out, the ") + c.rule + " of each kept"))
        << pad.err;
    std::vector<PlayedNote> notes = render(folder);
    ASSERT_FALSE(notes.empty());
    EXPECT_NEAR(notes[0].hertz, c.first_hertz, 0.006) << c.rule;
  }
  RunResult bass = import_alone("bass", {"band.mid", "--track", "3"});
  ASSERT_EQ(bass.exit_status, 0) << bass.err;
  EXPECT_TRUE(contains(bass.err, "took track 3 \"Bass\", all channels")) << bass.err;
  EXPECT_TRUE(contains(bass.err, "warning: the melody moved up 2 octaves")) << bass.err;
}

TEST_F(MidiTest, NoNoteIsLeftOutUnsaid) {
  // 400 sixteenths: a player holds 255 notes and pauses, or --max-notes.
  struct Case {
    std::vector<std::string> args;
    size_t notes;
    std::string said;
  } cases[] = {
      {{"long.mid"},
       255,
       "songlib: long.mid: warning: note 256 at 21.250 s, a4 (69): left out with the 144 notes "
       "after it: a song holds at most 255 notes and pauses here"},
      {{"long.mid", "--max-notes", "100"}, 100, "note 101 at 8.333 s"},
      {{"long.mid", "--max-notes", "0", "--as-is"}, 400, "400 notes in, 400 out"},
  };
  int folder = 0;
  for (const Case& c : cases) {
    const std::string name = "long" + std::to_string(folder++);
    RunResult imported = import_alone(name, c.args);
    ASSERT_EQ(imported.exit_status, 0) << imported.err;
    EXPECT_TRUE(contains(imported.err, c.said)) << imported.err;
    EXPECT_EQ(render(name).size(), c.notes);
  }
  // A cello two octaves below the octaves written, each note left out where it may not move.
  RunResult low = songlib({"import", "low.mid", "--octaves", "omit"});
  EXPECT_EQ(low.exit_status, 1);
  EXPECT_TRUE(contains(low.err,
                       "songlib: low.mid: warning: note 1 at 0.000 s, e3 (52): left out: "
                       "the octaves written are 4 to 7"))
      << low.err;
  EXPECT_TRUE(contains(low.err, "note 15 at 7.200 s, g3 (55)")) << low.err;
  EXPECT_TRUE(contains(low.err, "songlib: low.mid: no note of the voice can be written"))
      << low.err;
  EXPECT_FALSE(dir_.exists("data"));
  // A file no MIDI reader takes is told, at its byte.
  RunResult format2 = songlib({"import", "format2.mid"});
  EXPECT_EQ(format2.exit_status, 1);
  EXPECT_TRUE(contains(format2.err, "songlib: format2.mid: byte 8: format 2")) << format2.err;
}

TEST_F(MidiTest, NotesNotWrittenAreNamedTheFirstTwentyThenCounted) {
  // Two staves of a hymn, each in chords: of the treble's 65 notes, 35 are left out.
  RunResult imported = songlib({"import", "hymn_staves.mid", "--dry-run"});
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  size_t named = 0;
  for (size_t at = 0;
       (at = imported.err.find("songlib: hymn_staves.mid: note: note ", at)) != std::string::npos;
       ++at) {
    ++named;
  }
  EXPECT_EQ(named, 20u) << imported.err;
  EXPECT_TRUE(contains(imported.err,
                       "songlib: hymn_staves.mid: note: note 1 at 0.000 s, b4 (71): left out of a "
                       "chord: note 2, d5, the highest, is kept\n"))
      << imported.err;
  EXPECT_TRUE(contains(imported.err,
                       "songlib: hymn_staves.mid: note: 15 more notes not written as the source "
                       "has them: 13 left out of chords, 2 left out under a held note\n"))
      << imported.err;
  // The voice taken, and why, in one line.
  EXPECT_TRUE(contains(imported.err,
                       "songlib: hymn_staves.mid: note: chose it as the melody: on top 100% of "
                       "the time it sounds, the highest line,"))
      << imported.err;
}

TEST_F(MidiTest, ExportThenImportGivesBackTheSameNotes) {
  copy_tree(EXAMPLES_DIR "/classics/data", dir_ / "data");
  ASSERT_EQ(run_tool(SONGPACK_BINARY, dir_.path()).exit_status, 0);
  dir_.write("back/!flist", "");
  for (int slot = 0; slot < 5; ++slot) {
    const std::string n = std::to_string(slot);
    const std::string file = "song" + n + ".mid";
    RunResult exported = songlib({"export", n, "-o", file});
    ASSERT_EQ(exported.exit_status, 0) << exported.err;
    EXPECT_EQ(exported.out + exported.err, "");
    RunResult to_output = songlib({"export", n, "-o", "-"});
    EXPECT_EQ(to_output.out, dir_.read(file));
    // Any MIDI tool reads it: mido counts its notes and finds the song's tempo.
    RunResult read =
        run_tool(PYTHON, dir_.path(),
                 {{"-c",
                   "import mido, sys\n"
                   "f = mido.MidiFile(sys.argv[1])\n"
                   "on = [m for m in f.tracks[0] if m.type == 'note_on' and m.velocity > 0]\n"
                   "tempo = [m.tempo for m in f.tracks[0] if m.type == 'set_tempo']\n"
                   "print(f.type, len(on), round(mido.tempo2bpm(tempo[0])))\n",
                   file},
                  nullptr,
                  ""});
    std::vector<PlayedNote> original = played_notes(songlib({"render", n, "--notes"}).out);
    RunResult tempo = songlib({"cat", n});
    const std::string bpm = tempo.out.substr(tempo.out.find("b=") + 2);
    EXPECT_EQ(read.out, "0 " + std::to_string(sounding(original).size()) + " " +
                            bpm.substr(0, bpm.find(':')) + "\n")
        << read.err;

    RunResult imported = songlib({"import", "-o", "back", "--as-is", "--fastest", "900",
                                  "--keep-silence", "--max-notes", "0", file});
    ASSERT_EQ(imported.exit_status, 0) << imported.err;
    ASSERT_EQ(songlib({"pack", "-C", "back", "-l", "!flist", "-o", "songlib.dat"}).exit_status, 0);
    std::vector<PlayedNote> back = merged_pauses(render("back", n));
    original = merged_pauses(original);
    ASSERT_EQ(back.size(), original.size()) << "slot " << n;
    for (size_t i = 0; i < back.size(); ++i) {
      EXPECT_NEAR(back[i].start_ms, original[i].start_ms, 0.001) << "slot " << n << ", " << i;
      EXPECT_NEAR(back[i].length_ms, original[i].length_ms, 0.001) << "slot " << n << ", " << i;
      EXPECT_EQ(back[i].hertz, original[i].hertz) << "slot " << n << ", " << i;
    }
  }
}

// A folder of songs that needs no MIDI fixtures.
class SongFolderTest : public ::testing::Test {
 protected:
  RunResult songlib(const std::vector<std::string>& args) {
    return run_tool(SONGLIB_BINARY, dir_.path(), {args, nullptr, ""});
  }

  TempDir dir_;
};

TEST_F(SongFolderTest, ExportRefusesWhatIsNoSong) {
  dir_.write("data/!flist", "broken.h\n");
  dir_.write("data/broken.h", song_source("broken:d=4,o=5,b=125:c,x"));
  ASSERT_EQ(run_tool(SONGPACK_BINARY, dir_.path()).exit_status, 0);
  RunResult broken = songlib({"export", "0", "-o", "broken.mid"});
  EXPECT_EQ(broken.exit_status, 1);
  EXPECT_EQ(broken.err,
            "songlib: songlib.dat: slot 0: byte 23: not in ring tone notation: expected a note: "
            "a to g, h, or p for a pause, found 'x'; nothing written\n");
  EXPECT_FALSE(dir_.exists("broken.mid"));
  EXPECT_EQ(songlib({"export", "0"}).exit_status, 2);
  EXPECT_EQ(songlib({"export", "-o", "x.mid"}).exit_status, 2);
  EXPECT_EQ(songlib({"export", "7", "-o", "x.mid"}).exit_status, 1);
  EXPECT_FALSE(dir_.exists("x.mid"));
}

TEST_F(SongFolderTest, PortableCheckNamesTheRuleAndTheByte) {
  struct Case {
    const char* text;
    const char* note;  // "" for none
  } cases[] = {
      {"fine:d=4,o=5,b=125:c,e,g", ""},
      {"dot:d=4,o=5,b=125:c.6,e",
       "byte 19: the dot before the octave: the notation's grammar "
       "has it after (\"c6.\") [dot-before-octave]"},
      {"oct:d=4,o=5,b=125:c8,e",
       "byte 19: octave 8: many players have octaves 4 to 7 only "
       "[octave-outside]"},
      {"blank:d=4, o=5,b=125:c,e", "byte 10: a blank: some players stop at it [blank]"},
      {"caps:d=4,o=5,b=125:C,E",
       "byte 19: a capital letter: many players read lower case only "
       "[capital] (2 times)"},
      {"order:b=125,o=5,d=4:c,e",
       "byte 6: the settings not in the order d=, o=, b= "
       "[settings-order]"},
      {"sharp:d=4,o=5,b=125:c_,e", "byte 21: '_' is no sharp of the notation: write '#'"},
      {"dur:d=4,o=5,b=125:64c,e", "byte 18: a duration other than 1 to 32"},
      {"tempo:d=4,o=5,b=300:c,e",
       "byte 14: b=300: players that keep the tempo in a byte read "
       "at most 255 [tempo-over-255]"},
      {"odd:d=4,o=5,b=123:c,e",
       "byte 12: b=123 is no classic tempo (the nearest is 125) "
       "[tempo-not-classic]"},
      {"h:d=4,o=5,b=125:h,e", "byte 16: 'h' for b: write 'b' [letter-h]"},
      {"a long song name:d=4,o=5,b=125:c",
       "byte 10: a name of 16 bytes: the classic "
       "notation's names have at most 10 [name-length]"},
      {"missing:d=4,b=125:c,e",
       "byte 8: the settings lack o= (players' defaults differ: write "
       "all three) [setting-missing]"},
  };
  std::string list;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "p" + std::to_string(i) + ".h";
    dir_.write("data/" + name, song_source(cases[i].text));
    list += name + "\n";
  }
  std::string many = "many:d=4,o=5,b=125:";
  for (int i = 0; i < 300; ++i) many += "c,";
  dir_.write("data/many.h", song_source(many + "c"));
  dir_.write("data/!flist", list + "many.h\n");
  ASSERT_EQ(run_tool(SONGPACK_BINARY, dir_.path()).exit_status, 0);

  RunResult check = songlib({"check", "--portable"});
  EXPECT_EQ(check.exit_status, 0) << check.err;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string slot = "note: slot " + std::to_string(i) + ": ";
    if (*cases[i].note == '\0') {
      EXPECT_FALSE(contains(check.out, slot)) << check.out;
    } else {
      EXPECT_TRUE(contains(check.out, slot + cases[i].note)) << cases[i].text << "\n" << check.out;
    }
  }
  EXPECT_TRUE(contains(check.out,
                       "note: slot 13: byte 529: 301 notes and pauses: more than the 255 that "
                       "small players hold [too-many-notes]"))
      << check.out;
  RunResult strict = songlib({"check", "--portable", "--strict"});
  EXPECT_EQ(strict.exit_status, 1);
  EXPECT_TRUE(contains(strict.err, "which --strict counts as broken")) << strict.err;
}

}  // namespace
}  // namespace songpack
