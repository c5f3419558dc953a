// The player of several voices on a fake clock, with a back end that records each tone, its
// voice and the time it came.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "firmware_test_support.h"
#include "songlib_ensemble.h"
#include "songlib_voices.h"

namespace songpack {
namespace {

struct Tone {
  uint8_t voice;
  uint32_t at_us;
  uint32_t frequency_chz;
  bool operator==(const Tone& other) const {
    return voice == other.voice && at_us == other.at_us && frequency_chz == other.frequency_chz;
  }
};

std::ostream& operator<<(std::ostream& out, const Tone& tone) {
  return out << "{" << int(tone.voice) << ", " << tone.at_us << ", " << tone.frequency_chz << "}";
}

// b=120: a quarter note is 500 ms. The melody c5 e5 g5 (a quarter each, then a half c6, 2.5
// s); the bass a half c4 and a whole g3... g4, 3 s; the middle voice two halves, 2 s.
const std::string MELODY = "duet:d=4,o=5,b=120:c,e,g,2c6";
const std::string BASS = "duet:d=2,o=4,b=120:c,1g";
const std::string MIDDLE = "trio:d=2,o=5,b=120:e,g";
const uint32_t C4 = 26163, G4 = 39200, C5 = 52325, E5 = 65926, G5 = 78399, C6 = 104650;

class EnsembleTest : public testing::Test {
 protected:
  void SetUp() override {
    bytes_ = library_of({{"duet.1.h", MELODY},
                         {"duet.2.h", BASS},
                         {"trio.1.h", MELODY},
                         {"trio.2.h", MIDDLE},
                         {"trio.3.h", BASS},
                         {"four.1.h", MELODY},
                         {"four.2.h", MIDDLE},
                         {"four.3.h", "four::p"},
                         {"four.4.h", BASS},
                         {"bad.1.h", MELODY},
                         {"bad.2.h", "bad::q"},
                         {"gap.1.h", MELODY},
                         {"gap.3.h", BASS}});
    ASSERT_EQ(songlib_open_reader(&lib_, read, this, static_cast<uint32_t>(bytes_.size())),
              SONGLIB_OK);
    songlib_voice_output output;
    songlib_voice_output_callback(&output, tone, this);
    songlib_ensemble_init(&ensemble_, voices_, 3, &output);
  }

  songlib_song song(const char* name) {
    songlib_song song{};
    EXPECT_EQ(songlib_find(&lib_, name, &song), SONGLIB_OK) << name;
    return song;
  }

  void load(uint8_t voice, const char* name) {
    songlib_song chosen = song(name);
    ASSERT_EQ(songlib_ensemble_load(&ensemble_, voice, &lib_, &chosen), SONGLIB_ENSEMBLE_OK);
  }

  // Updates every `step_us` from `from_us` for `span_us`, counting the updates that sent tones
  // and those that read (told the back end a note ahead), to see that none does both; the
  // ends of the song that the updates gave.
  void run(uint32_t from_us, uint32_t span_us, uint32_t step_us = 1000) {
    for (uint32_t t = 0; t <= span_us; t += step_us) update(from_us + t);
  }

  void update(uint32_t now_us) {
    now_us_ = now_us;
    size_t tones = tones_.size(), prepared = prepared_.size();
    if (songlib_ensemble_update(&ensemble_, now_us)) {
      EXPECT_FALSE(songlib_ensemble_playing(&ensemble_));
      ends_.push_back(songlib_ensemble_next_us(&ensemble_));
    }
    bool sent = tones_.size() != tones, stepped = prepared_.size() != prepared;
    EXPECT_FALSE(sent && stepped) << "an update at " << now_us << " sent tones and read";
    EXPECT_LE(prepared_.size() - prepared, 1u) << now_us;
  }

  static int read(void* context, uint32_t offset, uint8_t* dest, uint16_t count) {
    auto* test = static_cast<EnsembleTest*>(context);
    if (offset + count > test->fail_from_ && offset < test->fail_to_) return -1;
    std::memcpy(dest, test->bytes_.data() + offset, count);
    return 0;
  }
  static uint32_t frequency_of(uint8_t pitch) {
    return songlib_notation_frequency_chz(static_cast<int8_t>(SONGLIB_PITCH_SEMITONE(pitch)),
                                          SONGLIB_PITCH_OCTAVE(pitch));
  }
  static void tone(void* context, uint8_t voice, uint8_t pitch, uint8_t ahead) {
    auto* test = static_cast<EnsembleTest*>(context);
    uint32_t frequency_chz = frequency_of(pitch);
    if (ahead) {
      test->prepared_.push_back({voice, 0, frequency_chz});
      return;
    }
    test->tones_.push_back({voice, test->now_us_, frequency_chz});
    // Each tone was told ahead, for its voice, before it was due.
    if (frequency_chz != 0) {
      bool prepared = false;
      for (auto it = test->prepared_.rbegin(); it != test->prepared_.rend(); ++it) {
        if (it->voice == voice) {
          prepared = it->frequency_chz == frequency_chz;
          break;
        }
      }
      EXPECT_TRUE(prepared) << int(voice) << " " << frequency_chz;
    }
  }

  std::string bytes_;
  uint32_t fail_from_ = UINT32_MAX, fail_to_ = UINT32_MAX;  // reads there fail
  songlib lib_{};
  songlib_ensemble_voice voices_[3]{};
  songlib_ensemble ensemble_{};
  uint32_t now_us_ = 0;
  std::vector<Tone> tones_, prepared_;
  std::vector<uint32_t> ends_;
};

// Every voice's notes at the song's start plus their start in the notation, those that start
// together sent in the same update, voice by voice; each voice silent at its own end; the
// song over at its last voice's end, and the callback told so.
TEST_F(EnsembleTest, VoicesPlayOnOneClockAndEndEachAtItsEnd) {
  ASSERT_EQ(songlib_ensemble_load_group(&ensemble_, &lib_, "trio"), SONGLIB_ENSEMBLE_OK);
  songlib_ensemble_play(&ensemble_, 10000);
  EXPECT_TRUE(songlib_ensemble_playing(&ensemble_));
  run(10000, 4000000, 250);
  std::vector<Tone> expected = {
      {0, 10000, C5},   {1, 10000, E5},   {2, 10000, C4},   {0, 510000, E5},
      {0, 1010000, G5}, {1, 1010000, G5}, {2, 1010000, G4}, {0, 1510000, C6},
      {1, 2010000, 0},  {0, 2510000, 0},  {2, 3010000, 0},
  };
  EXPECT_EQ(tones_, expected);
  EXPECT_FALSE(songlib_ensemble_playing(&ensemble_));
  EXPECT_EQ(ends_, std::vector<uint32_t>{3010000});
  EXPECT_EQ(ensemble_.status, SONGLIB_ENSEMBLE_OK);
}

// Updated every microsecond, every note comes at the microsecond the core gives it, however
// long the song: the voices never drift apart, at a tempo whose 64th is not whole, with notes
// whose reading takes several updates (blanks, four digits of duration) in the third voice.
TEST_F(EnsembleTest, NoDriftToTheMicrosecond) {
  std::string melody = "m:d=32,o=5,b=143:", bass = "b:d=16,o=4,b=143:";
  std::string middle = " x : d=8 , o=6 , b=143 :";
  const char* forms[] = {" 0016c#.6 ", "32d#7.", "  p  ", "0004g", " 2a# "};
  for (int i = 0; i < 120; ++i) melody += std::string(i ? "," : "") + (i % 3 ? "c" : "e.");
  for (int i = 0; i < 90; ++i) bass += std::string(i ? "," : "") + (i % 2 ? "g" : "p");
  for (int i = 0; i < 40; ++i) middle += std::string(i ? "," : "") + forms[i % 5];
  ASSERT_EQ(songlib_ensemble_load_text(&ensemble_, 0, songlib_string_next,
                                       const_cast<char*>(melody.c_str())),
            SONGLIB_ENSEMBLE_OK);
  ASSERT_EQ(songlib_ensemble_load_text(&ensemble_, 1, songlib_string_next,
                                       const_cast<char*>(bass.c_str())),
            SONGLIB_ENSEMBLE_OK);
  ASSERT_EQ(songlib_ensemble_load_text(&ensemble_, 2, songlib_string_next,
                                       const_cast<char*>(middle.c_str())),
            SONGLIB_ENSEMBLE_OK);
  const uint32_t start = 123;
  songlib_ensemble_play(&ensemble_, start);
  // What the core gives each voice, and its end, in order of time, voice 0 first at a tie.
  std::vector<Tone> expected;
  uint8_t voice = 0;
  uint64_t longest = 0;
  for (const std::string& text : {melody, bass, middle}) {
    NotationRead notes = read_notation(text);
    for (const songlib_note& note : notes.notes) {
      expected.push_back({voice, uint32_t(start + note.start_us), note.frequency_chz});
    }
    expected.push_back({voice, uint32_t(start + notes.total_us), 0});
    longest = std::max(longest, notes.total_us);
    ++voice;
  }
  std::stable_sort(expected.begin(), expected.end(), [](const Tone& a, const Tone& b) {
    return a.at_us != b.at_us ? a.at_us < b.at_us : a.voice < b.voice;
  });
  for (uint32_t t = start; songlib_ensemble_playing(&ensemble_) && t <= start + longest; ++t) {
    update(t);
  }
  EXPECT_FALSE(songlib_ensemble_playing(&ensemble_));
  EXPECT_EQ(tones_, expected);
}

// A late update sends what is due then and skips a note that is over; a voice due later
// than the soonest comes in the next update, the skipped voice's next note once it is read
// (an update later), then the notes after are on time again.
TEST_F(EnsembleTest, ALateUpdateDelaysOnlyTheNotesDueThen) {
  load(0, "duet.1.h");
  load(1, "duet.2.h");
  songlib_ensemble_play(&ensemble_, 0);
  run(0, 100000);
  update(1000100);  // e5 (500 to 1000 ms) is over; g4 and g5 are due
  run(1001000, 1000000);
  ASSERT_GE(tones_.size(), 5u);
  EXPECT_EQ(std::vector<Tone>(tones_.begin(), tones_.begin() + 5),
            (std::vector<Tone>{
                {0, 0, C5}, {1, 0, C4}, {1, 1001000, G4}, {0, 1003000, G5}, {0, 1500000, C6}}));
}

// The clock wraps during the song, as micros() does after 71.6 minutes.
TEST_F(EnsembleTest, TheClockWraps) {
  ASSERT_EQ(songlib_ensemble_load_group(&ensemble_, &lib_, "duet"), SONGLIB_ENSEMBLE_OK);
  const uint32_t start = UINT32_MAX - 1200000;
  songlib_ensemble_play(&ensemble_, start);
  run(start, 4000000);
  ASSERT_EQ(tones_.size(), 8u);
  EXPECT_EQ(tones_[3], (Tone{0, start + 1000000, G5}));
  EXPECT_EQ(tones_[4], (Tone{1, start + 1000000, G4}));
  EXPECT_EQ(tones_[5], (Tone{0, start + 1500000, C6}));
  EXPECT_EQ(tones_[6], (Tone{0, start + 2500000, 0}));
  EXPECT_EQ(tones_[7], (Tone{1, start + 3000000, 0}));
  EXPECT_EQ(ends_, std::vector<uint32_t>{start + 3000000});
}

// A group of more voices than the ensemble keeps its bass in the last voice; one of fewer
// leaves the rest silent; a group that is not whole, or not there, loads nothing.
TEST_F(EnsembleTest, GroupsLoadByTheConvention) {
  ASSERT_EQ(songlib_ensemble_load_group(&ensemble_, &lib_, "four"), SONGLIB_ENSEMBLE_OK);
  songlib_ensemble_play(&ensemble_, 0);
  run(0, 10000);
  EXPECT_EQ(tones_, (std::vector<Tone>{{0, 0, C5}, {1, 0, 65926}, {2, 0, C4}}));
  songlib_ensemble_stop(&ensemble_);
  tones_.clear();
  ASSERT_EQ(songlib_ensemble_load_group(&ensemble_, &lib_, "duet"), SONGLIB_ENSEMBLE_OK);
  songlib_ensemble_play(&ensemble_, 0);
  run(0, 10000);
  EXPECT_EQ(tones_, (std::vector<Tone>{{0, 0, C5}, {1, 0, C4}}));
  for (const char* group : {"gap", "solo", "duet.1"}) {
    EXPECT_EQ(songlib_ensemble_load_group(&ensemble_, &lib_, group),
              SONGLIB_ENSEMBLE_ERROR_NO_GROUP)
        << group;
    EXPECT_FALSE(songlib_ensemble_playing(&ensemble_));
    songlib_ensemble_play(&ensemble_, 0);
    EXPECT_FALSE(songlib_ensemble_playing(&ensemble_)) << group;
  }
}

// A voice that breaks the notation is refused before a note sounds, and says where; a voice
// the ensemble does not have is refused; loading stops a song that plays.
TEST_F(EnsembleTest, LoadsThatFail) {
  EXPECT_EQ(songlib_ensemble_load_group(&ensemble_, &lib_, "bad"), SONGLIB_ENSEMBLE_ERROR_NOTATION);
  EXPECT_EQ(ensemble_.failed_voice, 1);
  EXPECT_EQ(voices_[1].notation.error.code, SONGLIB_NOTATION_ERROR_NOTE);
  EXPECT_EQ(voices_[1].notation.error.position, 5u);
  songlib_ensemble_play(&ensemble_, 0);
  EXPECT_FALSE(songlib_ensemble_playing(&ensemble_));  // no voice of the group loaded
  songlib_song melody = song("duet.1.h");
  EXPECT_EQ(songlib_ensemble_load(&ensemble_, 3, &lib_, &melody), SONGLIB_ENSEMBLE_ERROR_VOICE);
  EXPECT_EQ(ensemble_.failed_voice, 3);
  load(0, "duet.1.h");
  load(2, "duet.2.h");
  songlib_ensemble_play(&ensemble_, 0);
  run(0, 1000);
  EXPECT_EQ(tones_, (std::vector<Tone>{{0, 0, C5}, {2, 0, C4}}));
  load(1, "trio.2.h");  // stops the song: both voices fall silent
  EXPECT_FALSE(songlib_ensemble_playing(&ensemble_));
  EXPECT_EQ(tones_, (std::vector<Tone>{{0, 0, C5}, {2, 0, C4}, {0, 1000, 0}, {2, 1000, 0}}));
  EXPECT_TRUE(ends_.empty());
  tones_.clear();
  songlib_ensemble_play(&ensemble_, 5000);  // the voice loaded alone
  run(5000, 1000);
  EXPECT_EQ(tones_, (std::vector<Tone>{{1, 5000, 65926}}));
}

// A read error in the middle of a voice ends that voice where its last note read whole ends;
// the others play on.
TEST_F(EnsembleTest, AReadErrorEndsOneVoice) {
  songlib_song melody = song("duet.1.h"), bass = song("duet.2.h");
  ASSERT_EQ(songlib_ensemble_load(&ensemble_, 0, &lib_, &melody), SONGLIB_ENSEMBLE_OK);
  ASSERT_EQ(songlib_ensemble_load(&ensemble_, 1, &lib_, &bass), SONGLIB_ENSEMBLE_OK);
  fail_from_ = melody.offset + 22;  // after "duet:d=4,o=5,b=120:c,e", in the melody only
  fail_to_ = melody.offset + melody.length;
  songlib_ensemble_play(&ensemble_, 0);
  run(0, 4000000);
  EXPECT_EQ(ensemble_.status, SONGLIB_ENSEMBLE_ERROR_READ);
  EXPECT_EQ(ensemble_.failed_voice, 0);
  EXPECT_EQ(tones_,
            (std::vector<Tone>{
                {0, 0, C5}, {1, 0, C4}, {0, 500000, 0}, {1, 1000000, G4}, {1, 3000000, 0}}));
  EXPECT_EQ(ends_, std::vector<uint32_t>{3000000});
}

// The callback back end gets each voice's pitches, ahead and when due, and the player says
// when it is next due: while a step of reading waits, a time long past.
TEST_F(EnsembleTest, CallbackBackEndAndNextUs) {
  static std::vector<Tone> heard;
  heard.clear();
  songlib_voice_output output;
  songlib_voice_output_callback(
      &output,
      [](void*, uint8_t voice, uint8_t pitch, uint8_t ahead) {
        heard.push_back({voice, ahead, frequency_of(pitch)});
      },
      nullptr);
  songlib_ensemble_init(&ensemble_, voices_, 2, &output);
  ASSERT_EQ(songlib_ensemble_load_progmem(&ensemble_, 0, "a:d=4,o=5,b=120:c,e"),
            SONGLIB_ENSEMBLE_OK);
  ASSERT_EQ(songlib_ensemble_load_progmem(&ensemble_, 1, "b:d=2,o=4,b=120:c"), SONGLIB_ENSEMBLE_OK);
  EXPECT_EQ(heard, (std::vector<Tone>{{0, 1, C5}, {1, 1, C4}}));  // told ahead at the load
  heard.clear();
  songlib_ensemble_play(&ensemble_, 100);
  EXPECT_EQ(songlib_ensemble_next_us(&ensemble_), 100u);
  EXPECT_FALSE(songlib_ensemble_update(&ensemble_, 99));
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(songlib_ensemble_update(&ensemble_, 100));
  EXPECT_EQ(heard, (std::vector<Tone>{{0, 0, C5}, {1, 0, C4}}));
  // The steps of reading are due at once.
  EXPECT_GT(100 - songlib_ensemble_next_us(&ensemble_), 1000000u);
  for (uint32_t t = 101; t < 110; ++t) songlib_ensemble_update(&ensemble_, t);
  EXPECT_EQ(heard.back(), (Tone{0, 1, E5}));
  EXPECT_EQ(songlib_ensemble_next_us(&ensemble_), 500100u);  // e5
  songlib_ensemble_update(&ensemble_, 500100);
  EXPECT_EQ(heard.back(), (Tone{0, 0, E5}));
  uint32_t t = 500101;
  while (!songlib_ensemble_update(&ensemble_, t)) t += 1000;
  EXPECT_FALSE(songlib_ensemble_playing(&ensemble_));
  EXPECT_EQ(songlib_ensemble_next_us(&ensemble_), 1000100u);  // the bass's end, the song's
  EXPECT_EQ(heard.size(), 6u);
}

}  // namespace
}  // namespace songpack
