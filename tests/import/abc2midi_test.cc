// ABC held to Debian's abc2midi (package abcmidi): for every case of abc_cases.h and every
// tune of the project's own fixtures (tests/import/abc), the notes the import reads equal
// those of the MIDI file abc2midi writes, and the songs made of the two are the same song.
// abc2midi runs with -NGRA, -NGUI and -NFER: grace notes, chord symbols and fermatas, which
// the import leaves out or plays plain, are left out there too. Each figure is printed.
// Without abc2midi the tests skip and say so.
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "import/abc_cases.h"
#include "import/abc_tune.h"
#include "import/song_import.h"
#include "midi/midi_reader.h"

namespace songpack {
namespace {

// abc2midi starts each note a tick late, spreads a chord's notes by 10 ticks each, and ends
// each note a tick early: at the slowest tempo of the fixtures, within this.
constexpr double TOLERANCE_MS = 40;

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

class Abc2midiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(ABC2MIDI, X_OK) != 0) {
      GTEST_SKIP() << ABC2MIDI << " is missing (Debian: abcmidi)";
    }
    char pattern[] = "/tmp/songpack-abc2midi-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }

  void TearDown() override {
    if (folder_.empty()) return;
    nftw(
        folder_.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 8,
        FTW_DEPTH | FTW_PHYS);
  }

  // The MIDI file abc2midi writes for tune `number` of `path`.
  std::string abc2midi(const std::string& path, const std::string& number) {
    const std::string out = folder_ + "/tune.mid";
    std::remove(out.c_str());
    const std::string command = std::string(ABC2MIDI) + " '" + path + "' " + number + " -o '" +
                                out + "' -silent -NGRA -NGUI -NFER > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_file(out);
  }

  // Compares the tune's notes with abc2midi's, voice by voice, and the songs of both.
  void compare(const std::string& what, const std::string& path, const AbcTune& tune,
               const std::string& tune_bytes) {
    std::string midi = abc2midi(path, tune.number);
    midi::ReadResult read = midi::read_midi(midi);
    ASSERT_TRUE(read.ok) << what << ": " << read.error.what;
    // abc2midi's tracks with notes are the voices, in order.
    std::vector<std::vector<const midi::Note*>> tracks(read.file.tracks.size());
    for (const midi::Note& note : read.file.notes) tracks[note.track].push_back(&note);
    std::vector<std::vector<const midi::Note*>> voices;
    for (const auto& track : tracks) {
      if (!track.empty()) voices.push_back(track);
    }
    ASSERT_EQ(voices.size(), tune.voices.size()) << what;
    size_t notes = 0;
    double worst = 0;
    for (size_t v = 0; v < voices.size(); ++v) {
      const std::vector<AbcNote>& ours = tune.voices[v].notes;
      ASSERT_EQ(voices[v].size(), ours.size()) << what << ", voice " << v + 1;
      std::vector<bool> matched(ours.size(), false);
      for (const midi::Note* theirs : voices[v]) {
        bool found = false;
        for (size_t i = 0; i < ours.size() && !found; ++i) {
          double start = std::fabs(ours[i].start_us - theirs->start_us) / 1000;
          double end = std::fabs(ours[i].end_us - theirs->end_us) / 1000;
          if (matched[i] || ours[i].pitch != theirs->pitch || start > TOLERANCE_MS ||
              end > TOLERANCE_MS) {
            continue;
          }
          matched[i] = found = true;
          worst = std::max({worst, start, end});
        }
        EXPECT_TRUE(found) << what << ", voice " << v + 1 << ": abc2midi's " << theirs->pitch
                           << " at " << theirs->start_us / 1000.0 << " ms is not the import's";
      }
      notes += ours.size();
    }
    // The songs: the notes after the name, in the portable form and as written.
    ImportOptions as_is;
    as_is.form = TextForm::AsWritten;
    size_t same = 0;
    for (const ImportOptions& options : {ImportOptions{}, as_is}) {
      SourceImport from_abc = import_source("tune.abc", tune_bytes, options);
      SourceImport from_midi = import_source("tune.mid", midi, options);
      ASSERT_EQ(from_abc.songs.size(), 1u) << what;
      ASSERT_EQ(from_midi.songs.size(), 1u) << what;
      const std::string& a = from_abc.songs[0].text;
      const std::string& b = from_midi.songs[0].text;
      EXPECT_EQ(a.substr(a.find(':')), b.substr(b.find(':'))) << what;
      same += a.substr(a.find(':')) == b.substr(b.find(':'));
    }
    std::printf("%-44s %4zu notes, %zu voices, within %4.1f ms of abc2midi's; songs %s\n",
                what.c_str(), notes, voices.size(), worst, same == 2 ? "the same" : "DIFFER");
  }

  std::string folder_;
};

TEST_F(Abc2midiTest, EveryConstructAsAbc2midiPlaysIt) {
  for (const AbcCase& c : abc_cases()) {
    if (c.differs) {
      std::printf("%-44s not compared: %s\n", c.construct, c.differs);
      continue;
    }
    const std::string bytes = "X:1\nT:case\n" + c.tune;
    const std::string path = folder_ + "/case.abc";
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<AbcTune> tunes = read_abc(path, bytes);
    ASSERT_TRUE(tunes.at(0).ok) << c.construct;
    compare(c.construct, path, tunes[0], bytes);
  }
}

TEST_F(Abc2midiTest, EveryTuneOfTheFixtures) {
  for (const char* name : {"session.abc", "voices.abc", "forms.abc"}) {
    const std::string path = std::string(ABC_FIXTURES) + "/" + name;
    const std::string bytes = read_file(path);
    std::vector<AbcTune> tunes = read_abc(path, bytes);
    ASSERT_FALSE(tunes.empty()) << name;
    // Each tune alone, as abc2midi writes one: from its X: line to the next tune's.
    std::vector<std::string> lines;
    std::stringstream stream(bytes);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    for (size_t t = 0; t < tunes.size(); ++t) {
      ASSERT_TRUE(tunes[t].ok) << name << " " << tunes[t].number;
      size_t end = t + 1 < tunes.size() ? tunes[t + 1].line - 1 : lines.size();
      std::string tune_bytes;
      for (size_t l = tunes[t].line - 1; l < end; ++l) tune_bytes += lines[l] + "\n";
      compare(std::string(name) + ", tune " + tunes[t].number + ": " + tunes[t].title, path,
              tunes[t], tune_bytes);
    }
  }
}

}  // namespace
}  // namespace songpack
