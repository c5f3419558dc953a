// What a render plays: a song alone, or a group's voices, named by the group or by any voice.
#include <gtest/gtest.h>

#include "library/library_file.h"
#include "render/song_render.h"

namespace songpack {
namespace {

OpenedLibrary library_of(const std::vector<std::pair<std::string, std::string>>& songs) {
  SongDirectory directory;
  std::string data;
  for (const auto& [line, text] : songs) {
    directory.add_song(line, text.size());
    data += text + '\0';
  }
  std::string bytes = directory.encode() + data;
  const uint64_t size = bytes.size();
  return open_library("lib.dat", std::move(bytes), size);
}

const OpenedLibrary& voices() {
  static const OpenedLibrary library = library_of({{"solo.h", "solo:d=4,o=5,b=100:c"},
                                                   {"duet.2.h", "duet:d=2,o=4,b=100:c"},
                                                   {"duet.1.h", "duet:d=4,o=5,b=100:c,e"},
                                                   {"lone.1.h", "lone:d=4,o=5,b=100:g"},
                                                   {"bad.1.h", "bad:d=4,o=5,b=100:c"},
                                                   {"bad.2.h", "bad:x"}});
  return library;
}

TEST(PieceRenderTest, AGroupIsNamedByItsNameOrAnyVoiceAndPlaysItsVoicesInOrder) {
  struct Case {
    const char* key;
    int voice;
    std::string group;
    std::vector<std::pair<size_t, int>> voices;  // slot, voice
  } cases[] = {
      {"solo.h", 0, "", {{0, 0}}},
      {"duet", 0, "duet", {{2, 1}, {1, 2}}},
      {"Duet", 0, "duet", {{2, 1}, {1, 2}}},
      {"1", 0, "duet", {{2, 1}, {1, 2}}},
      {"duet.1.h", 0, "duet", {{2, 1}, {1, 2}}},
      {"duet", 2, "", {{1, 2}}},  // one voice alone, as a song
      {"0", 0, "", {{0, 0}}},
      {"lone.1.h", 0, "", {{3, 0}}},  // one slot alone is no group
  };
  for (const Case& c : cases) {
    PieceToRender piece;
    Status status = piece_to_render(voices(), c.key, c.voice, &piece);
    ASSERT_TRUE(status.is_ok()) << c.key << ": " << status.message();
    EXPECT_EQ(piece.group, c.group) << c.key;
    std::vector<std::pair<size_t, int>> found;
    for (const SongToRender& voice : piece.voices) found.push_back({voice.slot, voice.voice});
    EXPECT_EQ(found, c.voices) << c.key;
  }
}

TEST(PieceRenderTest, WhatIsNotThereOrDoesNotReadIsRefusedWithItsReason) {
  struct Case {
    const char* key;
    int voice;
    std::string message;
  } cases[] = {
      {"nothing", 0, "lib.dat: no song \"nothing\""},
      {"nothing", 1, "lib.dat: no song or group \"nothing\""},
      {"duet", 3, "lib.dat: group duet has no voice 3: its voices are 1, 2"},
      {"solo.h", 1, "lib.dat: slot 0 is a voice of no group: --voice takes a voice of a group"},
      {"bad.1.h", 0,
       "lib.dat: slot 5: not in ring tone notation: at byte 4, expected a setting: d=, o= or b=, "
       "found 'x'; nothing written"},
  };
  for (const Case& c : cases) {
    PieceToRender piece;
    EXPECT_EQ(piece_to_render(voices(), c.key, c.voice, &piece).message(), c.message) << c.key;
  }
  // The voice that reads renders alone.
  PieceToRender piece;
  EXPECT_TRUE(piece_to_render(voices(), "bad", 1, &piece).is_ok());
}

TEST(PieceRenderTest, AGroupIsAsLongAsItsLongestVoice) {
  const OpenedLibrary library =
      library_of({{"long.1.h", "long:d=1,o=5,b=25:c,c,c"}, {"long.2.h", "long:d=4,o=5,b=100:c"}});
  PieceToRender piece;
  ASSERT_TRUE(piece_to_render(library, "long", 0, &piece).is_ok());
  EXPECT_EQ(piece_wav_allowed(library, piece, RenderOptions(), 20).message(),
            "lib.dat: group long: the song lasts 28.8 s, longer than render's cap of 20.0 s; "
            "nothing written (--max-length SECONDS raises the cap)");
  EXPECT_TRUE(piece_wav_allowed(library, piece, RenderOptions(), 30).is_ok());
}

}  // namespace
}  // namespace songpack
