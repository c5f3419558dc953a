// End-to-end: songs of several voices. A two-voice MIDI file written by Debian's python3-mido
// and an ABC tune of two voices imported with --voices 2 by the built songlib, packed, shown
// as a group by list and check, and rendered mixed; and the committed examples/voices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "support/e2e_support.h"

namespace songpack {
namespace {

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

std::vector<int16_t> wav_samples(const std::string& wav) {
  std::vector<int16_t> samples;
  for (size_t at = 44; at + 1 < wav.size(); at += 2) {
    samples.push_back(static_cast<int16_t>(static_cast<unsigned char>(wav[at]) |
                                           static_cast<unsigned char>(wav[at + 1]) << 8));
  }
  return samples;
}

// A line of a group's `render --notes`: the voice, then the one-voice listing's three numbers.
struct VoiceNote {
  int voice = 0;
  double start_ms = 0, length_ms = 0, hertz = 0;
};

std::vector<VoiceNote> voice_notes(const std::string& listing) {
  std::vector<VoiceNote> notes;
  std::istringstream lines(listing);
  VoiceNote note;
  while (lines >> note.voice >> note.start_ms >> note.length_ms >> note.hertz)
    notes.push_back(note);
  return notes;
}

double hertz_of(int pitch) { return 440 * std::pow(2.0, (pitch - 69) / 12.0); }

class VoicesTest : public ::testing::Test {
 protected:
  RunResult songlib(const std::vector<std::string>& args) {
    return run_tool(SONGLIB_BINARY, dir_.path(), {args, nullptr, ""});
  }
  // The mix of `key` in `library` against the sum of each voice's own render, sample for
  // sample; the mix's peak and RMS, as shares of full scale, into `*peak` and `*rms`.
  void expect_mix_of_voices(const std::string& library, const std::string& key, int voices,
                            double* peak, double* rms) {
    ASSERT_EQ(songlib({"render", key, library, "-o", "mix.wav"}).exit_status, 0);
    const std::vector<int16_t> mix = wav_samples(dir_.read("mix.wav"));
    std::vector<std::vector<int16_t>> alone;
    for (int v = 1; v <= voices; ++v) {
      const std::string out = "voice" + std::to_string(v) + ".wav";
      RunResult one = songlib({"render", key, library, "--voice", std::to_string(v), "-o", out});
      ASSERT_EQ(one.exit_status, 0) << one.err;
      alone.push_back(wav_samples(dir_.read(out)));
      EXPECT_EQ(alone.back().size(), mix.size()) << "voice " << v << ": as long as the others";
    }
    const double gain = voices <= 2 ? 1.0 : 2.0 / voices;
    double squares = 0;
    int highest = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
      int64_t sum = 0;
      for (const auto& voice : alone) sum += i < voice.size() ? voice[i] : 0;
      ASSERT_EQ(mix[i], std::lround(sum * gain)) << key << ", sample " << i;
      highest = std::max(highest, std::abs(static_cast<int>(mix[i])));
      squares += static_cast<double>(mix[i]) * mix[i];
    }
    *peak = highest / 32768.0;
    *rms = std::sqrt(squares / std::max<size_t>(mix.size(), 1)) / 32768.0;
  }

  TempDir dir_;
};

TEST_F(VoicesTest, ATwoVoiceMidiFileOfMidoComesInAsTwoVoicesAndRendersMixed) {
  RunResult made = run_tool(PYTHON, dir_.path(), {{FIXTURE_SCRIPT, "."}, nullptr, ""});
  if (made.exit_status == 77) {
    GTEST_SKIP() << "python3-mido is not installed (Debian: python3-mido): no MIDI fixtures";
  }
  ASSERT_EQ(made.exit_status, 0) << made.err;
  RunResult imported = songlib({"import", "--voices", "2", "-o", "songs", "duet.mid"});
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  std::cout << imported.err;
  for (const char* said :
       {"songlib: duet.mid: note: voice 1 of 2: took track 2 \"Melody\", channel 1: 13 notes",
        "songlib: duet.mid: note: voice 2 of 2: took track 3 \"Bass\", channel 2: 7 notes",
        "songlib: duet.mid: note: voice 2 of 2: chose it as the lowest line",
        "songlib: duet.mid: warning: the voices moved up 1 octave together",
        "songlib: duet.mid: note: voice 1: 13 notes in, 13 out and 0 pauses; b=100",
        "songlib: duet.mid: note: voice 2: 7 notes in, 7 out and 0 pauses; b=100",
        "songlib: duet.mid: note: 2 voices on one tempo and grid, b=100, each 8.400 s long",
        "songlib: songs/duet.1.h: note: slot 0: \"Duet\"",
        "songlib: songs/duet.2.h: note: slot 1: \"Duet\""}) {
    EXPECT_TRUE(contains(imported.err, said)) << said;
  }
  EXPECT_EQ(dir_.read("songs/!flist"), "duet.1.h\nduet.2.h\n");
  ASSERT_EQ(songlib({"pack", "-C", "songs", "-l", "!flist", "-o", "songlib.dat"}).exit_status, 0);
  const std::string library = "songs/songlib.dat";

  RunResult check = songlib({"check", "--rtttl", "--portable", "--strict", library});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  EXPECT_TRUE(contains(check.out, "ok\n")) << check.out;
  EXPECT_TRUE(contains(check.out, "\ngroup duet: voices 1, 2 in slots 0, 1\n")) << check.out;
  EXPECT_TRUE(
      contains(songlib({"list", library}).out, "\ngroup duet: voices 1, 2 in slots 0, 1\n"));

  // Each voice's notes, as the device plays them, are the source's, on one clock.
  RunResult listing = songlib({"render", "duet", library, "--notes"});
  ASSERT_EQ(listing.exit_status, 0) << listing.err;
  const std::vector<VoiceNote> notes = voice_notes(listing.out);
  const int melody[] = {60, 64, 67, 64, 65, 69, 72, 69, 67, 65, 64, 62, 60};
  const int bass[] = {48, 48, 53, 53, 55, 55, 48};
  std::vector<VoiceNote> first, second;
  for (const VoiceNote& note : notes) (note.voice == 1 ? first : second).push_back(note);
  ASSERT_EQ(first.size(), 13u);
  ASSERT_EQ(second.size(), 7u);
  double worst_ms = 0;
  for (size_t i = 0; i < 13; ++i) {
    // Moved up an octave together, as the import said.
    EXPECT_NEAR(first[i].hertz, hertz_of(melody[i] + 12), 0.01) << "voice 1, note " << i;
    worst_ms = std::max(worst_ms, std::fabs(first[i].start_ms - 600.0 * i));
  }
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_NEAR(second[i].hertz, hertz_of(bass[i] + 12), 0.01) << "voice 2, note " << i;
    worst_ms = std::max(worst_ms, std::fabs(second[i].start_ms - 1200.0 * i));
  }
  EXPECT_EQ(worst_ms, 0);
  EXPECT_EQ(first.back().start_ms + first.back().length_ms,
            second.back().start_ms + second.back().length_ms);
  std::cout << "figures: duet.mid: voice 1 " << first.size() << " notes, voice 2 " << second.size()
            << " notes; every start within " << worst_ms << " ms of the source's; each voice "
            << (first.back().start_ms + first.back().length_ms) / 1000 << " s\n";
  // --json carries the same, voice by voice.
  RunResult json = songlib({"render", "duet.2.h", library, "--notes", "--json"});
  EXPECT_EQ(json.out.rfind("{\"group\": \"duet\", \"length_ms\": 8400.000, \"voices\": [\n  "
                           "{\"voice\": 1, ",
                           0),
            0u)
      << json.out;
  EXPECT_TRUE(contains(json.out, "{\"voice\": 2, \"name\": \"Duet\", \"tempo\": 100"));

  double peak = 0, rms = 0;
  expect_mix_of_voices(library, "duet", 2, &peak, &rms);
  EXPECT_LE(peak, 0.70);
  std::printf("figures: duet.mid mixed: peak %.3f, RMS %.3f of full scale (one voice: 0.350)\n",
              peak, rms);
  // Played by two hands, each start off by up to 15 ms: within half a grid step, every voice.
  RunResult hands = songlib({"import", "--voices", "2", "-o", "hands", "duet_played.mid"});
  ASSERT_EQ(hands.exit_status, 0) << hands.err;
  for (const std::string voice : {"voice 1: ", "voice 2: "}) {
    const size_t at = hands.err.find("note: " + voice + (voice == "voice 1: " ? "13" : "7"));
    ASSERT_NE(at, std::string::npos) << hands.err;
    const std::string line = hands.err.substr(at + 6, hands.err.find('\n', at) - at - 6);
    int in = 0, out = 0, pauses = 0, tempo = 0;
    double grid = 0, most = 0, mean = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + voice.size(),
                          "%d notes in, %d out and %d pauses; b=%d on a grid of %lf ms; start "
                          "error at most %lf ms, %lf ms on average",
                          &in, &out, &pauses, &tempo, &grid, &most, &mean),
              7)
        << line;
    EXPECT_EQ(in, out) << line;
    EXPECT_LE(most, 60000.0 / tempo / 16 + 0.05) << line;
    std::cout << "figures: duet_played.mid: " << line << "\n";
  }
  // Any voice's slot renders the group; the piano roll draws each voice.
  ASSERT_EQ(songlib({"render", "1", library, "-o", "duet.svg"}).exit_status, 0);
  const std::string svg = dir_.read("duet.svg");
  EXPECT_TRUE(contains(svg, "class=\"note voice-1\"")) << svg;
  EXPECT_TRUE(contains(svg, "class=\"note voice-2\""));
}

TEST_F(VoicesTest, AnAbcTuneOfTwoVoicesInTheOrderGiven) {
  dir_.write("canon.abc",
             "X:1\nT:Canon\nM:4/4\nL:1/4\nQ:1/4=100\nV:S name=\"Soprano\"\nV:B name=\"Bass\" "
             "clef=bass\nK:C\nV:S\nc e g e | f a c' a | g f e d | c4 |]\nV:B\nC,2 C,2 | F,2 F,2 "
             "| G,2 G,2 | C,4 |]\n");
  RunResult imported = songlib({"import", "--voices", "2", "--voice", "S,B", "canon.abc"});
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  EXPECT_TRUE(contains(imported.err, "voice 1 of 2: took voice S \"Soprano\": 13 notes"))
      << imported.err;
  EXPECT_TRUE(contains(imported.err, "voice 2 of 2: took voice B \"Bass\": 7 notes"));
  EXPECT_EQ(
      dir_.read("data/canon.1.h").rfind("// Canon: imported from canon.abc, tune 1, voice S", 0),
      0u);
  // The parts given repeated, in their order: the bass first.
  RunResult swapped = songlib(
      {"import", "--dry-run", "--voices", "2", "--voice", "B", "--voice", "S", "canon.abc"});
  EXPECT_TRUE(contains(swapped.err, "voice 1 of 2: took voice B")) << swapped.err;
  ASSERT_EQ(songlib({"pack"}).exit_status, 0);
  EXPECT_EQ(songlib({"check", "--rtttl", "--portable", "--strict"}).exit_status, 0);
}

TEST_F(VoicesTest, SeveralPartsNeedVoicesAndOneVoiceAloneNeedsAGroup) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"import", "--track", "2,3", "x.mid"},
       "songlib: import: --track, --channel and --voice take one part each; --voices N takes "
       "several, in order"},
      {{"import", "--voices", "2", "--track", "1,2,3", "x.mid"},
       "songlib: import: --voices 2 takes at most 2 parts: 3 given"},
      {{"import", "--voices", "3", "--track", "1,2", "--channel", "1,2,3", "x.mid"},
       "songlib: import: --track gives 2 parts and --channel 3: give as many of each, or one of "
       "either"},
      {{"import", "--voices", "10", "x.mid"}, "songlib: import: --voices takes 1 to 9 voices"},
      {{"import", "--voices", "2", "--track", "2,", "x.mid"},
       "songlib: import: --track takes a track's number, the first being 1"},
      {{"render", "duet", "--voice", "0", "--notes"},
       "songlib: render: --voice takes a voice's number, 1 to 9"},
  };
  for (const Case& c : cases) {
    RunResult run = songlib(c.args);
    EXPECT_EQ(run.exit_status, 2) << c.args[0];
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
  }
}

TEST_F(VoicesTest, TheExamplesGroupsShowInListAndCheckAndPassTheStrictCheck) {
  copy_tree(EXAMPLES_DIR "/voices/data", dir_ / "data");
  ASSERT_EQ(songlib({"pack"}).exit_status, 0);
  RunResult check = songlib({"check", "--rtttl", "--portable", "--strict"});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  EXPECT_EQ(check.out,
            "ok\n"
            "5 of 96 slots used, 1754 bytes, 63782 bytes left below the offset limit of 65536\n"
            "group duet: voices 1, 2 in slots 0, 1\n"
            "group trio: voices 1, 2, 3 in slots 2, 3, 4\n");
  RunResult list = songlib({"list"});
  EXPECT_TRUE(contains(list.out,
                       "63782 bytes left below the offset limit of 65536\n"
                       "group duet: voices 1, 2 in slots 0, 1\n"
                       "group trio: voices 1, 2, 3 in slots 2, 3, 4\n"))
      << list.out;
  EXPECT_TRUE(
      contains(songlib({"list", "--json"}).out,
               "\"groups\": [{\"group\": \"duet\", \"voices\": [{\"slot\": 0, \"voice\": 1}"));
  // One voice alone lists as a song of one voice does, byte for byte.
  EXPECT_EQ(songlib({"render", "trio", "--voice", "2", "--notes"}).out,
            "0.000 480.000 523.25\n480.000 480.000 523.25\n960.000 480.000 523.25\n"
            "1440.000 480.000 523.25\n1920.000 480.000 698.46\n2400.000 480.000 698.46\n"
            "2880.000 480.000 698.46\n3360.000 480.000 698.46\n3840.000 480.000 587.33\n"
            "4320.000 480.000 587.33\n4800.000 960.000 659.26\n");
  // The guide's picture is what render draws.
  ASSERT_EQ(songlib({"render", "trio", "-o", "trio.svg"}).exit_status, 0);
  std::ifstream committed(EXAMPLES_DIR "/../docs/trio.svg", std::ios::binary);
  std::ostringstream picture;
  picture << committed.rdbuf();
  EXPECT_EQ(dir_.read("trio.svg"), picture.str())
      << "docs/trio.svg is out of date: in examples/voices, songlib render trio -o "
         "../../docs/trio.svg";
  double peak = 0, rms = 0;
  expect_mix_of_voices("songlib.dat", "trio", 3, &peak, &rms);
  EXPECT_LE(peak, 0.70);
  std::printf("figures: trio mixed: peak %.3f, RMS %.3f of full scale\n", peak, rms);
  expect_mix_of_voices("songlib.dat", "duet.2.h", 2, &peak, &rms);
  std::printf("figures: duet mixed: peak %.3f, RMS %.3f of full scale\n", peak, rms);
  // A group breaking the rules is noted, and --strict counts it.
  dir_.write("data/!flist", "duet.1.h\ntrio.2.h\n");
  ASSERT_EQ(songlib({"pack"}).exit_status, 0);
  EXPECT_EQ(songlib({"check", "--strict"}).exit_status, 0);  // no group: two songs
  dir_.write("data/!flist", "duet.1.h\nduet.2.h\ntrio.1.h\ntrio.3.h\n");
  ASSERT_EQ(songlib({"pack"}).exit_status, 0);
  RunResult broken = songlib({"check", "--strict"});
  EXPECT_EQ(broken.exit_status, 1);
  EXPECT_TRUE(contains(broken.out,
                       "note: slot 2: group trio: its voices are 1, 3: a group's voices are "
                       "numbered 1 to N, each once\n"))
      << broken.out;
}

}  // namespace
}  // namespace songpack
