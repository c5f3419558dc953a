// The firmware reader on the host, against libraries that the writer builds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "library/library_check.h"
#include "pack/build_driver.h"
#include "songlib_reader.h"
#include "support/fake_file_system.h"
#include "used_slots_form.h"

namespace songpack {
namespace {

// A library as songpack writes it, from these songs.
std::string packed(const std::vector<std::pair<std::string, std::string>>& songs) {
  FakeFileSystem fs;
  FakeConsole console;
  std::string list;
  for (const auto& [name, text] : songs) {
    fs.create("data/" + name, "const char s[] PROGMEM =\n\"" + text + "\";\n");
    list += name + "\n";
  }
  fs.create("data/!flist", list);
  build_library(fs, console);
  return fs.contents("songlib.dat");
}

const std::vector<std::pair<std::string, std::string>> SONGS = {
    {"Minuet.h", "minuet:d=4,o=5,b=120:d,g,a"},
    {"greensleeves.h", "green:d=4,o=5,b=100:a,2c6"},
    {"empty.h", ""},
    {"zero.h", std::string("a\0b", 3)},
};

// Reads through the callback, and fails the test on any read outside the file.
struct Card {
  std::string bytes;
  bool fail = false;
  static int read(void* context, uint32_t offset, uint8_t* dest, uint16_t count) {
    Card* card = static_cast<Card*>(context);
    EXPECT_LE(uint64_t{offset} + count, card->bytes.size()) << "a read outside the file";
    if (card->fail || uint64_t{offset} + count > card->bytes.size()) return -1;
    std::memcpy(dest, card->bytes.data() + offset, count);
    return 0;
  }
};

// Opens `bytes` each way a firmware can hold them.
std::vector<std::function<songlib_status(songlib*)>> openers(Card& card) {
  const auto* data = reinterpret_cast<const uint8_t*>(card.bytes.data());
  uint32_t size = static_cast<uint32_t>(card.bytes.size());
  return {
      [=](songlib* lib) { return songlib_open_memory(lib, data, size); },
      [=](songlib* lib) { return songlib_open_progmem(lib, data, size); },
      [&card, size](songlib* lib) { return songlib_open_reader(lib, Card::read, &card, size); }};
}

TEST(FirmwareReaderTest, ReadsWhatTheWriterWrote) {
  Card card{packed(SONGS)};
  for (auto& open : openers(card)) {
    songlib lib;
    ASSERT_EQ(open(&lib), SONGLIB_OK);
    EXPECT_EQ(songlib_count(&lib), 4);
    songlib_song song;
    ASSERT_EQ(songlib_find(&lib, "MINUET.H", &song), SONGLIB_OK);
    EXPECT_EQ(song.slot, 0);
    EXPECT_STREQ(song.name, "minuet.h");
    char text[64];
    uint16_t copied = 0;
    ASSERT_EQ(songlib_read_text(&lib, &song, text, sizeof text, &copied), SONGLIB_OK);
    EXPECT_EQ(std::string(text, copied), SONGS[0].second);
    // The name rule cuts at 11 bytes.
    ASSERT_EQ(songlib_find(&lib, "Greensleeves.h", &song), SONGLIB_OK);
    EXPECT_EQ(song.slot, 1);
    EXPECT_STREQ(song.name, "greensleeve");
    EXPECT_EQ(songlib_find(&lib, "missing.h", &song), SONGLIB_ERROR_NO_SONG);
    EXPECT_EQ(songlib_song_at(&lib, 4, &song), SONGLIB_ERROR_NO_SONG);
    // A text with a zero byte of its own is read by its length.
    ASSERT_EQ(songlib_song_at(&lib, 3, &song), SONGLIB_OK);
    ASSERT_EQ(songlib_read_text(&lib, &song, text, sizeof text, &copied), SONGLIB_OK);
    EXPECT_EQ(std::string(text, copied), std::string("a\0b", 3));
    std::string stepped;
    uint8_t byte = 0;
    while (songlib_next_byte(&lib, &song, &byte) == SONGLIB_OK) stepped += static_cast<char>(byte);
    EXPECT_EQ(stepped, std::string("a\0b", 3));
    EXPECT_EQ(songlib_next_byte(&lib, &song, &byte), SONGLIB_ERROR_END);
    // An empty text, and a buffer too small for a text.
    ASSERT_EQ(songlib_song_at(&lib, 2, &song), SONGLIB_OK);
    EXPECT_EQ(song.length, 0);
    ASSERT_EQ(songlib_song_at(&lib, 1, &song), SONGLIB_OK);
    EXPECT_EQ(songlib_read_text(&lib, &song, text, 6, &copied), SONGLIB_ERROR_BUFFER);
    EXPECT_STREQ(text, "green");
    EXPECT_EQ(songlib_read_text(&lib, &song, text, 0, &copied), SONGLIB_ERROR_BUFFER);
  }
}

TEST(FirmwareReaderTest, AnEmptyLibraryHoldsNoSong) {
  Card card{packed({})};
  for (auto& open : openers(card)) {
    songlib lib;
    ASSERT_EQ(open(&lib), SONGLIB_OK);
    EXPECT_EQ(songlib_count(&lib), 0);
    songlib_song song;
    EXPECT_EQ(songlib_find(&lib, "", &song), SONGLIB_ERROR_NO_SONG);
  }
}

// Every prefix and every flipped byte of a sound library: the reader opens exactly what the
// checker calls sound, and never reads outside the file.
TEST(FirmwareReaderTest, ShortAndCorruptLibrariesGiveAnErrorNeverAWrongRead) {
  const std::string good = packed(SONGS);
  std::vector<std::string> damaged;
  for (size_t length = 0; length < good.size(); ++length) damaged.push_back(good.substr(0, length));
  for (size_t at = 0; at < good.size(); ++at) {
    damaged.push_back(good);
    damaged.back()[at] = static_cast<char>(damaged.back()[at] ^ 0x5A);
  }
  for (const std::string& bytes : damaged) {
    Card card{bytes};
    bool sound = check_library({bytes, bytes.size()}).sound();
    for (auto& open : openers(card)) {
      songlib lib;
      songlib_status status = open(&lib);
      EXPECT_EQ(status == SONGLIB_OK, sound) << bytes.size();
      if (status != SONGLIB_OK) {
        EXPECT_EQ(status, SONGLIB_ERROR_FORMAT);
        EXPECT_EQ(songlib_count(&lib), 0);
      }
    }
  }
}

// The form songlib header --used-slots writes, the empty slots left out: the same songs, and
// the same texts, as the library it came from.
TEST(FirmwareReaderTest, ReadsTheUsedSlotsForm) {
  const std::string library = packed(SONGS);
  for (const std::string& bytes :
       {used_slots_form(library, SONGS.size()), used_slots_form(packed({}), 0)}) {
    Card card{bytes};
    for (auto& open : openers(card)) {
      songlib lib;
      ASSERT_EQ(open(&lib), SONGLIB_OK) << bytes.size();
      ASSERT_EQ(songlib_count(&lib), bytes.size() == ENTRY_SIZE ? 0 : SONGS.size());
      for (uint8_t slot = 0; slot < songlib_count(&lib); ++slot) {
        songlib_song song;
        char text[64];
        uint16_t copied = 0;
        ASSERT_EQ(songlib_song_at(&lib, slot, &song), SONGLIB_OK);
        ASSERT_EQ(songlib_read_text(&lib, &song, text, sizeof text, &copied), SONGLIB_OK);
        EXPECT_EQ(std::string(text, copied), SONGS[slot].second) << int(slot);
      }
    }
  }
  EXPECT_EQ(used_slots_form(library, SONGS.size()).size(),
            library.size() - (DIRECTORY_SLOTS - SONGS.size()) * ENTRY_SIZE);
}

// Every prefix and every flipped byte of the used-slots form: the reader opens it exactly
// when the songlib.dat layout it stands for is sound, and never reads outside it.
TEST(FirmwareReaderTest, ShortAndCorruptUsedSlotsFormsAreJudgedAsTheirLibraries) {
  const std::string good = used_slots_form(packed(SONGS), SONGS.size());
  std::vector<std::string> damaged;
  for (size_t length = 0; length < good.size(); ++length) damaged.push_back(good.substr(0, length));
  for (size_t at = 0; at < good.size(); ++at) {
    for (unsigned char flip : {0x5A, 0x01, 0x10}) {
      damaged.push_back(good);
      damaged.back()[at] = static_cast<char>(damaged.back()[at] ^ flip);
    }
  }
  size_t opened = 0;
  for (const std::string& bytes : damaged) {
    std::optional<std::string> library = songlib_dat_of(bytes);
    bool sound = library && check_library({*library, library->size()}).sound();
    Card card{bytes};
    for (auto& open : openers(card)) {
      songlib lib;
      EXPECT_EQ(open(&lib) == SONGLIB_OK, sound) << bytes.size();
    }
    opened += sound;
  }
  EXPECT_GT(opened, 0u);  // a changed text or name is still a library
}

TEST(FirmwareReaderTest, AFailingCardIsAReadError) {
  Card card{packed(SONGS)};
  card.fail = true;
  songlib lib;
  EXPECT_EQ(songlib_open_reader(&lib, Card::read, &card, static_cast<uint32_t>(card.bytes.size())),
            SONGLIB_ERROR_READ);
  card.fail = false;
  ASSERT_EQ(songlib_open_reader(&lib, Card::read, &card, static_cast<uint32_t>(card.bytes.size())),
            SONGLIB_OK);
  songlib_song song;
  ASSERT_EQ(songlib_song_at(&lib, 0, &song), SONGLIB_OK);
  card.fail = true;
  char text[64];
  EXPECT_EQ(songlib_read_text(&lib, &song, text, sizeof text, nullptr), SONGLIB_ERROR_READ);
  uint8_t byte;
  EXPECT_EQ(songlib_next_byte(&lib, &song, &byte), SONGLIB_ERROR_READ);
}

}  // namespace
}  // namespace songpack
