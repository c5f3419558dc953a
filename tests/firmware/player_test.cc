// The player on a fake clock, with a back end that records each tone and the time it came.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware_test_support.h"
#include "songlib_player.h"

namespace songpack {
namespace {

// 500 ms a quarter note: c from 0, e from 500, a pause from 750, g from 1250, the end at 1750.
const std::string SONG = "song:d=4,o=5,b=120:c,8e,p,g";
const uint32_t C5 = 52325, E5 = 65926, G5 = 78399;
const uint32_t SONG_US = 1750000;

struct Tone {
  uint32_t at_us;
  uint32_t frequency_chz;
  bool operator==(const Tone& other) const {
    return at_us == other.at_us && frequency_chz == other.frequency_chz;
  }
};

std::ostream& operator<<(std::ostream& out, const Tone& tone) {
  return out << "{" << tone.at_us << ", " << tone.frequency_chz << "}";
}

uint32_t frequency_of(uint8_t pitch) {
  return songlib_notation_frequency_chz(static_cast<int8_t>(SONGLIB_PITCH_SEMITONE(pitch)),
                                        SONGLIB_PITCH_OCTAVE(pitch));
}

// The songs of a library behind a read callback, as on a card: played through a source the
// test owns.
class PlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    bytes_ =
        library_of({{"song.h", SONG}, {"other.h", "other:o=5,b=240:a,b"}, {"bad.h", "bad::q"}});
    ASSERT_EQ(songlib_open_reader(&lib_, read, this, static_cast<uint32_t>(bytes_.size())),
              SONGLIB_OK);
    songlib_tone_output output;
    songlib_tone_output_callback(&output, tone, this);
    songlib_player_init(&player_, &output);
  }

  songlib_song song(uint8_t slot) {
    songlib_song song{};
    EXPECT_EQ(songlib_song_at(&lib_, slot, &song), SONGLIB_OK);
    return song;
  }

  songlib_player_status load(uint8_t slot) {
    songlib_song chosen = song(slot);
    songlib_song_source_init(&source_, &lib_, &chosen);
    return songlib_player_load_text(&player_, songlib_song_source_next, &source_);
  }

  void start(uint8_t slot, uint32_t at_us) {
    ASSERT_EQ(load(slot), SONGLIB_PLAYER_OK);
    songlib_player_play(&player_, at_us);
  }

  // Updates every `step_us` from `from_us` for `span_us`, the clock wrapping as it will.
  void run(uint32_t from_us, uint32_t span_us, uint32_t step_us = 1000) {
    for (uint32_t t = 0; t <= span_us; t += step_us) update(from_us + t);
  }

  // An update; at a song's end, the next one is started there and updated at once.
  void update(uint32_t now_us) {
    now_us_ = now_us;
    if (!songlib_player_update(&player_, now_us)) return;
    const uint32_t end_us = songlib_player_next_us(&player_);
    finished_at_.push_back(end_us);
    EXPECT_FALSE(songlib_player_playing(&player_));
    if (then_slot_ >= 0) {
      const uint8_t slot = static_cast<uint8_t>(then_slot_);
      then_slot_ = -1;
      start(slot, end_us);
      EXPECT_FALSE(songlib_player_update(&player_, now_us));
    }
  }

  static int read(void* context, uint32_t offset, uint8_t* dest, uint16_t count) {
    auto* test = static_cast<PlayerTest*>(context);
    if (offset + count > test->fail_from_) return -1;
    std::memcpy(dest, test->bytes_.data() + offset, count);
    return 0;
  }
  static void tone(void* context, uint8_t pitch, uint8_t ahead) {
    auto* test = static_cast<PlayerTest*>(context);
    const uint32_t frequency_chz = frequency_of(pitch);
    if (ahead) {
      test->prepared_.push_back(frequency_chz);
      return;
    }
    test->tones_.push_back({test->now_us_, frequency_chz});
    // Each tone was told ahead before it was due.
    if (frequency_chz != 0) {
      EXPECT_EQ(test->prepared_.empty() ? 0 : test->prepared_.back(), frequency_chz);
    }
  }

  std::string bytes_;
  uint32_t fail_from_ = UINT32_MAX;
  songlib lib_{};
  songlib_song_source source_{};
  songlib_player player_{};
  uint32_t now_us_ = 0;
  std::vector<uint32_t> prepared_;
  std::vector<Tone> tones_;
  std::vector<uint32_t> finished_at_;
  int then_slot_ = -1;
};

TEST_F(PlayerTest, EachToneWhenItIsDueThenSilenceAndTheEnd) {
  start(0, 1000);
  EXPECT_TRUE(songlib_player_playing(&player_));
  EXPECT_EQ(songlib_player_next_us(&player_), 1000u);
  run(1000, 2 * SONG_US);
  std::vector<Tone> want = {{1000, C5}, {501000, E5}, {751000, 0}, {1251000, G5}, {1751000, 0}};
  EXPECT_EQ(tones_, want);
  EXPECT_EQ(finished_at_, std::vector<uint32_t>{1751000});
  EXPECT_FALSE(songlib_player_playing(&player_));
  EXPECT_EQ(songlib_player_last_status(&player_), SONGLIB_PLAYER_OK);
  char name[8];
  EXPECT_EQ(songlib_player_name(&player_, name, sizeof name), 4);
  EXPECT_STREQ(name, "song");
  EXPECT_EQ(songlib_player_name(&player_, name, 3), 2);
  EXPECT_STREQ(name, "so");
}

// An update on time does one step: the tone, then the reading of the next note, which is due
// at once (the next update time says so with a time long past), each in its own update.
TEST_F(PlayerTest, AnUpdateOnTimeDoesOneStep) {
  start(0, 0);
  update(0);
  EXPECT_EQ(tones_, (std::vector<Tone>{{0, C5}}));
  EXPECT_EQ(prepared_, std::vector<uint32_t>{C5});
  const int32_t reading_due = static_cast<int32_t>(songlib_player_next_us(&player_) - 0);
  EXPECT_LT(reading_due, -(1 << 29)) << "the reading is due at once";
  update(10);
  EXPECT_EQ(prepared_, (std::vector<uint32_t>{C5, E5}));
  EXPECT_EQ(tones_.size(), 1u);
  EXPECT_EQ(songlib_player_next_us(&player_), 500000u);
  update(20);
  EXPECT_EQ(tones_.size(), 1u);
}

// Blanks around a note are read a few at a time, each run in updates of its own; the notes come
// on time all the same, pass after pass.
TEST_F(PlayerTest, BlanksAroundNotesAreReadAFewAtATime) {
  static const char text[] = "blanks:d=4,o=5,b=120:    c    ,     e     , g";
  songlib_player_set_loop(&player_, 1);
  ASSERT_EQ(songlib_player_load_progmem(&player_, text), SONGLIB_PLAYER_OK);
  songlib_player_play(&player_, 0);
  update(0);
  int reads = 0;
  for (uint32_t t = 1; prepared_.size() < 2; ++t, ++reads) update(t);
  EXPECT_GT(reads, 2) << "the blanks around e take several updates";
  run(0, 2 * 1500000 + 1000);
  std::vector<Tone> want = {{0, C5},       {500000, E5},  {1000000, G5}, {1500000, C5},
                            {2000000, E5}, {2500000, G5}, {3000000, C5}};
  EXPECT_EQ(tones_, want);
}

TEST_F(PlayerTest, ALateUpdateDelaysThatNoteOnlyAndOneTooLateSkipsIt) {
  start(0, 0);
  update(0);
  update(500300);   // e, 300 us late
  update(750000);   // the pause, on time
  update(1760000);  // g is over: skipped, and the song has ended
  std::vector<Tone> want = {{0, C5}, {500300, E5}, {750000, 0}, {1760000, 0}};
  EXPECT_EQ(tones_, want);
  EXPECT_EQ(finished_at_, std::vector<uint32_t>{SONG_US});
}

TEST_F(PlayerTest, TheClockMayWrapDuringASong) {
  const uint32_t start_us = UINT32_MAX - 600000;  // 0.6 s before the wrap
  start(0, start_us);
  run(start_us, 2 * SONG_US, 500);
  std::vector<Tone> want = {{start_us, C5},
                            {start_us + 500000, E5},
                            {start_us + 750000, 0},
                            {start_us + 1250000, G5},
                            {start_us + SONG_US, 0}};
  EXPECT_EQ(tones_, want);
  EXPECT_EQ(finished_at_, std::vector<uint32_t>{start_us + SONG_US});
}

// A looping song starts again at its exact end, pass after pass, across the wrap too; turning
// the loop off lets the pass that plays finish.
TEST_F(PlayerTest, ALoopStartsAgainAtTheEndWithoutDrift) {
  const uint32_t start_us = UINT32_MAX - 3 * SONG_US;
  songlib_player_set_loop(&player_, 1);
  start(0, start_us);
  run(start_us, 5 * SONG_US + 100000, 250);
  EXPECT_TRUE(finished_at_.empty());
  songlib_player_set_loop(&player_, 0);
  run(start_us + 5 * SONG_US + 100250, SONG_US, 250);
  ASSERT_EQ(tones_.size(), 6u * 4 + 1);
  for (uint32_t pass = 0; pass < 6; ++pass) {
    EXPECT_EQ(tones_[4 * pass], (Tone{start_us + pass * SONG_US, C5})) << pass;
    EXPECT_EQ(tones_[4 * pass + 3], (Tone{start_us + pass * SONG_US + 1250000, G5})) << pass;
  }
  EXPECT_EQ(finished_at_, std::vector<uint32_t>{start_us + 6 * SONG_US});
}

// A song whose length is no whole microsecond, a dotted 32nd at b=160 (70312.5 us): the passes
// of a loop follow the exact time, each starting at pass times that length rounded, so that
// none drifts.
TEST_F(PlayerTest, ALoopFollowsTheExactTime) {
  bytes_ = library_of({{"odd.h", "odd:b=160:32c."}});
  ASSERT_EQ(songlib_open_reader(&lib_, read, this, static_cast<uint32_t>(bytes_.size())),
            SONGLIB_OK);
  songlib_player_set_loop(&player_, 1);
  start(0, 0);
  run(0, 9 * 70313, 1);
  ASSERT_GE(tones_.size(), 9u);
  for (uint32_t pass = 0; pass < 9; ++pass) {
    // round(pass * 70312.5), a half up
    EXPECT_EQ(tones_[pass].at_us, (pass * 140625 + 1) / 2) << pass;
  }
}

// The loop reads a pass ahead during the last note of the one before; turned off then, the
// song still ends with that pass, and turned on then, it still goes on.
TEST_F(PlayerTest, TheLoopTurnedOffOrOnDuringTheLastNote) {
  songlib_player_set_loop(&player_, 1);
  start(0, 0);
  run(0, 1300000);  // into g, the last note
  songlib_player_set_loop(&player_, 0);
  run(1300000, SONG_US);
  EXPECT_EQ(finished_at_, std::vector<uint32_t>{SONG_US});
  EXPECT_EQ(tones_.back(), (Tone{SONG_US, 0}));

  tones_.clear();
  songlib_player_set_loop(&player_, 0);
  start(0, 10000000);
  run(10000000, 1300000);
  songlib_player_set_loop(&player_, 1);
  run(11300000, SONG_US);
  EXPECT_EQ(finished_at_.size(), 1u);
  ASSERT_GE(tones_.size(), 5u);
  EXPECT_EQ(tones_[4], (Tone{10000000 + SONG_US, C5}));
}

// Loading takes the time of reading the text; playing starts the song loaded at the time
// given, once.
TEST_F(PlayerTest, LoadThenPlayAtTheTimeGiven) {
  ASSERT_EQ(load(0), SONGLIB_PLAYER_OK);
  EXPECT_FALSE(songlib_player_playing(&player_));
  EXPECT_EQ(prepared_, std::vector<uint32_t>{C5});  // the first note, ahead of time
  run(0, 5000);
  EXPECT_TRUE(tones_.empty());
  songlib_player_play(&player_, 5000);
  run(5000, 600000);
  songlib_player_stop(&player_);
  songlib_player_play(&player_, 700000);  // nothing loaded any more
  run(700000, 100000);
  std::vector<Tone> want = {{5000, C5}, {505000, E5}, {605000, 0}};
  EXPECT_EQ(tones_, want);
}

TEST_F(PlayerTest, StopSilencesWithoutAnEnd) {
  start(0, 0);
  run(0, 600000);
  songlib_player_stop(&player_);
  EXPECT_FALSE(songlib_player_playing(&player_));
  run(600000, 2 * SONG_US);
  std::vector<Tone> want = {{0, C5}, {500000, E5}, {600000, 0}};
  EXPECT_EQ(tones_, want);
  EXPECT_TRUE(finished_at_.empty());
  songlib_player_stop(&player_);  // stopped already: nothing more
  EXPECT_EQ(tones_.size(), 3u);
}

TEST_F(PlayerTest, TheNextSongStartsAtTheEndWithoutAGap) {
  then_slot_ = 1;  // 250 ms an a, then a b
  start(0, 0);
  run(0, SONG_US + 600000, 500);
  ASSERT_GE(tones_.size(), 7u);
  EXPECT_EQ(tones_[4], (Tone{SONG_US, 0}));  // the first song's end
  EXPECT_EQ(tones_[5], (Tone{SONG_US, 88000}));
  EXPECT_EQ(tones_[6], (Tone{SONG_US + 250000, 98777}));
  EXPECT_EQ(finished_at_, (std::vector<uint32_t>{SONG_US, SONG_US + 500000}));
}

TEST_F(PlayerTest, ASongThatBreaksTheNotationIsRefusedSilently) {
  songlib_song bad = song(2);
  songlib_song_source_init(&source_, &lib_, &bad);
  EXPECT_EQ(songlib_player_load_text(&player_, songlib_song_source_next, &source_),
            SONGLIB_PLAYER_ERROR_NOTATION);
  EXPECT_EQ(songlib_player_last_status(&player_), SONGLIB_PLAYER_ERROR_NOTATION);
  EXPECT_EQ(player_.notation.error.code, SONGLIB_NOTATION_ERROR_NOTE);
  EXPECT_EQ(player_.notation.error.position, 5u);
  songlib_player_play(&player_, 0);
  EXPECT_FALSE(songlib_player_playing(&player_));
  run(0, 100000);
  EXPECT_TRUE(tones_.empty());
}

// A song that played is silenced when the next one cannot be loaded.
TEST_F(PlayerTest, AFailedLoadSilencesTheSongPlaying) {
  start(0, 0);
  run(0, 1000);
  EXPECT_EQ(load(2), SONGLIB_PLAYER_ERROR_NOTATION);
  EXPECT_FALSE(songlib_player_playing(&player_));
  EXPECT_EQ(tones_, (std::vector<Tone>{{0, C5}, {1000, 0}}));
}

TEST_F(PlayerTest, AReadErrorRefusesTheSongOrEndsItEarly) {
  songlib_song chosen = song(0);
  fail_from_ = chosen.offset + 5;
  EXPECT_EQ(load(0), SONGLIB_PLAYER_ERROR_READ);
  EXPECT_EQ(songlib_player_last_status(&player_), SONGLIB_PLAYER_ERROR_READ);
  songlib_player_play(&player_, 0);
  EXPECT_FALSE(songlib_player_playing(&player_));
  // Sound when checked, cut after its second note when played: it ends where that one does.
  // The update that plays c leaves the reading of e to the next one.
  fail_from_ = UINT32_MAX;
  start(0, 0);
  update(0);
  update(1000);
  fail_from_ = chosen.offset + static_cast<uint32_t>(SONG.find(",p"));
  run(0, 2 * SONG_US);
  std::vector<Tone> want = {{0, C5}, {500000, E5}, {750000, 0}};
  EXPECT_EQ(tones_, want);
  EXPECT_EQ(finished_at_, std::vector<uint32_t>{750000});
  EXPECT_EQ(songlib_player_last_status(&player_), SONGLIB_PLAYER_ERROR_READ);
}

// A library held in memory is played straight from there, each song by its length; one
// behind a read callback goes through a source of the caller's (above), not songlib_player_load.
TEST_F(PlayerTest, ALibraryInMemoryPlaysStraightFromThere) {
  songlib memory{};
  ASSERT_EQ(songlib_open_memory(&memory, reinterpret_cast<const uint8_t*>(bytes_.data()),
                                static_cast<uint32_t>(bytes_.size())),
            SONGLIB_OK);
  songlib_song first{};
  ASSERT_EQ(songlib_song_at(&memory, 0, &first), SONGLIB_OK);
  ASSERT_EQ(songlib_player_start(&player_, &memory, &first, 0), SONGLIB_PLAYER_OK);
  run(0, 2 * SONG_US);
  EXPECT_EQ(tones_.size(), 5u);
  EXPECT_EQ(finished_at_, std::vector<uint32_t>{SONG_US});
  EXPECT_EQ(songlib_player_load(&player_, &lib_, &first), SONGLIB_PLAYER_ERROR_READ);
}

TEST_F(PlayerTest, AStringInProgramMemory) {
  // On the host, program memory is memory.
  static const char melody[] = " tune  :d=8,o=5,b=240:c,e";
  ASSERT_EQ(songlib_player_load_progmem(&player_, melody), SONGLIB_PLAYER_OK);
  songlib_player_play(&player_, 0);
  run(0, 300000);
  EXPECT_EQ(tones_, (std::vector<Tone>{{0, C5}, {125000, 65926}, {250000, 0}}));
  char name[8];
  EXPECT_EQ(songlib_player_name(&player_, name, sizeof name), 4);
  EXPECT_STREQ(name, "tune");
}

}  // namespace
}  // namespace songpack
