// The voices of a group in a library, by their slot names: the rule on a name, and a group
// looked up in libraries that the tools' own directory code writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "firmware_test_support.h"
#include "songlib_voices.h"

namespace songpack {
namespace {

TEST(VoicesTest, TheVoiceThatANameGives) {
  struct Case {
    const char* name;
    uint8_t voice;
    uint8_t group_length;
  } cases[] = {
      {"duet.1.h", 1, 4},
      {"duet.2.h", 2, 4},
      {"trio.3", 3, 4},
      {"duet.9.", 9, 4},
      {"duet.2.h.bak", 2, 4},
      {"abcdefg.1.h", 1, 7},
      {"abcdefghi.1", 1, 9},
      {"my.song.2.h", 2, 7},
      {"x.1.2.h", 1, 1},
      {"duet.0.h", 0, 0},
      {"duet.10.h", 0, 0},
      {"duet.h", 0, 0},
      {".1.h", 0, 0},
      {"duet1.h", 0, 0},
      {"duet.a.h", 0, 0},
      {"duet.", 0, 0},
      {"", 0, 0},
      {"duet.1h", 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t length = 99;
    EXPECT_EQ(songlib_voice_of(c.name, &length), c.voice) << c.name;
    if (c.voice != 0) {
      EXPECT_EQ(length, c.group_length) << c.name;
    }
    EXPECT_EQ(songlib_voice_of(c.name, nullptr), c.voice) << c.name;
  }
}

class GroupTest : public testing::Test {
 protected:
  void open(const std::vector<std::pair<std::string, std::string>>& songs) {
    bytes_ = library_of(songs);
    ASSERT_EQ(songlib_open_memory(&lib_, reinterpret_cast<const uint8_t*>(bytes_.data()),
                                  static_cast<uint32_t>(bytes_.size())),
              SONGLIB_OK);
  }

  std::string voice_text(const char* group, uint8_t voice) {
    songlib_song song{};
    if (songlib_find_voice(&lib_, group, voice, &song) != SONGLIB_OK) return "none";
    char text[64];
    uint16_t copied = 0;
    EXPECT_EQ(songlib_read_text(&lib_, &song, text, sizeof text, &copied), SONGLIB_OK);
    return std::string(text, copied);
  }

  std::string bytes_;
  songlib lib_{};
};

// The list lines of examples/voices and their neighbours: a group is found whatever the case
// it is asked in, the voices in any slot order, and a group is not the start of another's
// name.
TEST_F(GroupTest, AGroupIsItsVoicesOneToN) {
  open({{"solo.h", "solo::c"},
        {"Duet.2.h", "duet::e"},
        {"duet.1.h", "duet::c"},
        {"duets.1.h", "duets::g"},
        {"trio.1.h", "trio::c"},
        {"trio.2.h", "trio::e"},
        {"trio.3.h", "trio::g"}});
  EXPECT_EQ(songlib_group_voices(&lib_, "duet"), 2);
  EXPECT_EQ(songlib_group_voices(&lib_, "DUET"), 2);
  EXPECT_EQ(songlib_group_voices(&lib_, "trio"), 3);
  EXPECT_EQ(songlib_group_voices(&lib_, "duets"), 1);
  EXPECT_EQ(songlib_group_voices(&lib_, "solo"), 0);
  EXPECT_EQ(songlib_group_voices(&lib_, "due"), 0);
  EXPECT_EQ(songlib_group_voices(&lib_, ""), 0);
  EXPECT_EQ(voice_text("duet", 1), "duet::c");
  EXPECT_EQ(voice_text("Duet", 2), "duet::e");
  EXPECT_EQ(voice_text("trio", 3), "trio::g");
  EXPECT_EQ(voice_text("trio", 4), "none");
  EXPECT_EQ(voice_text("trio", 0), "none");
  EXPECT_EQ(voice_text("solo", 1), "none");
}

// A group whose numbers are not 1 to N, each once, is not whole.
TEST_F(GroupTest, AGroupWithAVoiceMissingOrTwiceIsNotWhole) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> songs;
    uint8_t voices;
  } cases[] = {
      {{{"g.1.h", "g::c"}, {"g.3.h", "g::e"}}, 0},                   // 2 missing
      {{{"g.2.h", "g::c"}, {"g.3.h", "g::e"}}, 0},                   // 1 missing
      {{{"g.1.h", "g::c"}, {"g.1", "g::e"}, {"g.2.h", "g::g"}}, 0},  // 1 twice
      {{{"g.1.h", "g::c"}, {"g.2.h", "g::e"}, {"x.3.h", "x::g"}}, 2},
      {{{"g.9.h", "g::c"}}, 0},
  };
  for (const Case& c : cases) {
    open(c.songs);
    EXPECT_EQ(songlib_group_voices(&lib_, "g"), c.voices) << c.songs.size();
  }
}

// Nine voices, the most a digit gives.
TEST_F(GroupTest, NineVoices) {
  std::vector<std::pair<std::string, std::string>> songs;
  for (int voice = 9; voice >= 1; --voice) {
    songs.push_back({"nine." + std::to_string(voice) + ".h", "nine::c"});
  }
  open(songs);
  EXPECT_EQ(songlib_group_voices(&lib_, "nine"), 9);
}

// A library behind a read callback that fails: no group, and the error from the lookup.
TEST_F(GroupTest, AReadErrorFindsNoGroup) {
  bytes_ = library_of({{"g.1.h", "g::c"}, {"g.2.h", "g::e"}});
  static std::string* bytes;
  static uint32_t fail_from;
  bytes = &bytes_;
  fail_from = UINT32_MAX;
  auto read = [](void*, uint32_t offset, uint8_t* dest, uint16_t count) -> int {
    if (offset + count > fail_from) return -1;
    std::memcpy(dest, bytes->data() + offset, count);
    return 0;
  };
  ASSERT_EQ(songlib_open_reader(&lib_, read, nullptr, static_cast<uint32_t>(bytes_.size())),
            SONGLIB_OK);
  EXPECT_EQ(songlib_group_voices(&lib_, "g"), 2);
  fail_from = 0;
  songlib_song song{};
  EXPECT_EQ(songlib_group_voices(&lib_, "g"), 0);
  EXPECT_EQ(songlib_find_voice(&lib_, "g", 1, &song), SONGLIB_ERROR_READ);
}

}  // namespace
}  // namespace songpack
