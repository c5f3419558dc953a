// The pull functions that feed the notation core: a text in memory, and a song of a library
// read through the reader however the library is held.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "firmware_test_support.h"
#include "songlib_byte_source.h"
#include "songlib_notation.h"

namespace songpack {
namespace {

// The bytes from position 0 up to the first -1.
std::string drain(songlib_byte_at_fn byte_at, void* source) {
  std::string bytes;
  for (int16_t byte; (byte = byte_at(source, static_cast<songlib_position>(bytes.size()))) >= 0;) {
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

TEST(ByteSourceTest, MemoryGivesEachByteThenTheEnd) {
  const std::string text("x::c\0\xff", 6);
  songlib_memory_source memory;
  songlib_memory_source_init(&memory, text.data(), static_cast<uint32_t>(text.size()));
  EXPECT_EQ(drain(songlib_memory_source_next, &memory), text);
  songlib_progmem_source_init(&memory, text.data(), 4);
  EXPECT_EQ(drain(songlib_memory_source_next, &memory), "x::c");
  EXPECT_EQ(songlib_memory_source_next(&memory, 9), -1) << "past the end stays the end";
  songlib_memory_source_init(&memory, nullptr, 0);
  EXPECT_EQ(drain(songlib_memory_source_next, &memory), "");
}

// A zero-terminated text ends at its zero byte, in memory and in program memory alike.
TEST(ByteSourceTest, AStringEndsAtItsZeroByte) {
  char text[] = "x::c\xff";
  EXPECT_EQ(drain(songlib_string_next, text), "x::c\xff");
  EXPECT_EQ(drain(songlib_progmem_string_next, text), "x::c\xff");
  char empty[] = "";
  EXPECT_EQ(drain(songlib_string_next, empty), "");
}

// Reads through the callback, failing the reads from `fail_from` on.
struct Card {
  std::string bytes;
  uint32_t fail_from = UINT32_MAX;
  static int read(void* context, uint32_t offset, uint8_t* dest, uint16_t count) {
    Card* card = static_cast<Card*>(context);
    if (offset + count > card->fail_from || offset + count > card->bytes.size()) return -1;
    std::memcpy(dest, card->bytes.data() + offset, count);
    return 0;
  }
};

TEST(ByteSourceTest, ASongOfALibraryHeldAnyWay) {
  const std::string march = "march:d=8,o=5,b=120:d.,16d,4a";
  Card card{library_of({{"waltz.h", "waltz::e"}, {"march.h", march}})};
  const auto* bytes = reinterpret_cast<const uint8_t*>(card.bytes.data());
  const uint32_t size = static_cast<uint32_t>(card.bytes.size());
  songlib libs[3];
  ASSERT_EQ(songlib_open_memory(&libs[0], bytes, size), SONGLIB_OK);
  ASSERT_EQ(songlib_open_progmem(&libs[1], bytes, size), SONGLIB_OK);
  ASSERT_EQ(songlib_open_reader(&libs[2], Card::read, &card, size), SONGLIB_OK);
  for (const songlib& lib : libs) {
    songlib_song song;
    ASSERT_EQ(songlib_find(&lib, "march.h", &song), SONGLIB_OK);
    song.position = 7;  // the source starts at the text's start, wherever the song was
    songlib_song_source source;
    songlib_song_source_init(&source, &lib, &song);
    EXPECT_EQ(drain(songlib_song_source_next, &source), march);
    EXPECT_EQ(source.status, SONGLIB_OK);

    songlib_song_source_init(&source, &lib, &song);
    songlib_notation notation;
    ASSERT_EQ(songlib_notation_begin(&notation, songlib_song_source_next, &source),
              SONGLIB_NOTATION_OK);
    EXPECT_EQ(notation.header.tempo, 120);
    songlib_note note;
    int notes = 0;
    while (songlib_notation_next(&notation, &note) == SONGLIB_NOTATION_NOTE) ++notes;
    EXPECT_EQ(notes, 3);
    EXPECT_EQ(songlib_notation_time_us(&notation), 375000u + 125000u + 500000u);
  }
}

// A card that fails half way through a text ends the text there, and says why.
TEST(ByteSourceTest, AReadErrorEndsTheTextAndIsKept) {
  const std::string text = "march:d=8,o=5,b=120:d.,16d,4a";
  Card card{library_of({{"march.h", text}})};
  songlib lib;
  ASSERT_EQ(songlib_open_reader(&lib, Card::read, &card, static_cast<uint32_t>(card.bytes.size())),
            SONGLIB_OK);
  songlib_song song;
  ASSERT_EQ(songlib_song_at(&lib, 0, &song), SONGLIB_OK);
  card.fail_from = song.offset + 10;  // its first ten bytes can be read
  songlib_song_source source;
  songlib_song_source_init(&source, &lib, &song);
  EXPECT_EQ(drain(songlib_song_source_next, &source), text.substr(0, 10));
  EXPECT_EQ(source.status, SONGLIB_ERROR_READ);
}

}  // namespace
}  // namespace songpack
