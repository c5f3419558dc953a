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

class PlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    bytes_ =
        library_of({{"song.h", SONG}, {"other.h", "other:o=5,b=240:a,b"}, {"bad.h", "bad::q"}});
    ASSERT_EQ(songlib_open_reader(&lib_, read, this, static_cast<uint32_t>(bytes_.size())),
              SONGLIB_OK);
    songlib_tone_output output{prepare, play, this};
    songlib_player_init(&player_, &output);
    songlib_player_on_finished(&player_, finished, this);
  }

  songlib_song song(uint8_t slot) {
    songlib_song song{};
    EXPECT_EQ(songlib_song_at(&lib_, slot, &song), SONGLIB_OK);
    return song;
  }

  void start(uint8_t slot, uint32_t at_us) {
    songlib_song chosen = song(slot);
    ASSERT_EQ(songlib_player_start(&player_, &lib_, &chosen, at_us), SONGLIB_PLAYER_OK);
  }

  // Updates every `step_us` from `from_us` for `span_us`, the clock wrapping as it will.
  void run(uint32_t from_us, uint32_t span_us, uint32_t step_us = 1000) {
    for (uint32_t t = 0; t <= span_us; t += step_us) update(from_us + t);
  }

  void update(uint32_t now_us) {
    now_us_ = now_us;
    songlib_player_update(&player_, now_us);
  }

  static int read(void* context, uint32_t offset, uint8_t* dest, uint16_t count) {
    auto* test = static_cast<PlayerTest*>(context);
    if (offset + count > test->fail_from_) return -1;
    std::memcpy(dest, test->bytes_.data() + offset, count);
    return 0;
  }
  static void prepare(void* context, const songlib_note* note) {
    static_cast<PlayerTest*>(context)->prepared_.push_back(note->frequency_chz);
  }
  static void play(void* context, uint32_t frequency_chz) {
    auto* test = static_cast<PlayerTest*>(context);
    test->tones_.push_back({test->now_us_, frequency_chz});
    // Each tone was prepared before it was due.
    if (frequency_chz != 0) {
      EXPECT_EQ(test->prepared_.empty() ? 0 : test->prepared_.back(), frequency_chz);
    }
  }
  static void finished(void* context, songlib_player* player, uint32_t end_us) {
    auto* test = static_cast<PlayerTest*>(context);
    EXPECT_EQ(player, &test->player_);
    test->finished_at_.push_back(end_us);
    if (test->then_slot_ >= 0) {
      songlib_song next = test->song(static_cast<uint8_t>(test->then_slot_));
      test->then_slot_ = -1;
      EXPECT_EQ(songlib_player_start(player, &test->lib_, &next, end_us), SONGLIB_PLAYER_OK);
    }
  }

  std::string bytes_;
  uint32_t fail_from_ = UINT32_MAX;
  songlib lib_{};
  songlib_player player_{};
  uint32_t now_us_ = 0;
  std::vector<uint32_t> prepared_;
  std::vector<Tone> tones_;
  std::vector<uint32_t> finished_at_;
  int then_slot_ = -1;
};

TEST_F(PlayerTest, EachToneWhenItIsDueThenSilenceAndTheCallback) {
  start(0, 1000);
  EXPECT_TRUE(songlib_player_playing(&player_));
  EXPECT_EQ(songlib_player_next_us(&player_), 1000u);
  run(1000, 2 * SONG_US);
  std::vector<Tone> want = {{1000, C5}, {501000, E5}, {751000, 0}, {1251000, G5}, {1751000, 0}};
  EXPECT_EQ(tones_, want);
  EXPECT_EQ(finished_at_, std::vector<uint32_t>{1751000});
  EXPECT_FALSE(songlib_player_playing(&player_));
  char name[8];
  EXPECT_EQ(songlib_player_name(&player_, name, sizeof name), 4);
  EXPECT_STREQ(name, "song");
  EXPECT_EQ(songlib_player_name(&player_, name, 3), 2);
  EXPECT_STREQ(name, "so");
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
  songlib_song chosen = song(0);
  ASSERT_EQ(songlib_player_load(&player_, &lib_, &chosen), SONGLIB_PLAYER_OK);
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

TEST_F(PlayerTest, StopSilencesWithoutTheCallback) {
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

TEST_F(PlayerTest, TheCallbackStartsTheNextSongWithoutAGap) {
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
  EXPECT_EQ(songlib_player_start(&player_, &lib_, &bad, 0), SONGLIB_PLAYER_ERROR_NOTATION);
  EXPECT_EQ(player_.status, SONGLIB_PLAYER_ERROR_NOTATION);
  EXPECT_EQ(player_.notation.error.code, SONGLIB_NOTATION_ERROR_NOTE);
  EXPECT_EQ(player_.notation.error.position, 5u);
  EXPECT_FALSE(songlib_player_playing(&player_));
  run(0, 100000);
  EXPECT_TRUE(tones_.empty());
}

TEST_F(PlayerTest, AReadErrorRefusesTheSongOrEndsItEarly) {
  songlib_song chosen = song(0);
  fail_from_ = chosen.offset + 5;
  EXPECT_EQ(songlib_player_start(&player_, &lib_, &chosen, 0), SONGLIB_PLAYER_ERROR_READ);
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
  EXPECT_EQ(player_.status, SONGLIB_PLAYER_ERROR_READ);
}

}  // namespace
}  // namespace songpack
