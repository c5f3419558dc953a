#include "library/library_file.h"

#include <gtest/gtest.h>

#include <clocale>

namespace songpack {
namespace {

std::string hex(const std::string& bytes, size_t from, size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = from; i < from + count; ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (!out.empty()) out += ' ';
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

std::string name_of(std::string_view line) {
  auto name = directory_name(line);
  return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

TEST(LibraryFileTest, WorkedExampleBytes) {
  SongDirectory directory;
  directory.add_song("Minuet.h", 412);
  directory.add_song("Greensleeves.h", 600);
  std::string bytes = directory.encode();
  ASSERT_EQ(bytes.size(), HEADER_SIZE);
  EXPECT_EQ(hex(bytes, 0, 16), "6D 69 6E 75 65 74 2E 68 00 00 00 00 00 06 9D 01");
  EXPECT_EQ(hex(bytes, 16, 16), "67 72 65 65 6E 73 6C 65 65 76 65 00 9D 07 59 02");
  EXPECT_EQ(bytes.substr(32), std::string(HEADER_SIZE - 32, '\0'));
  EXPECT_EQ(directory.next_offset(), 1536u + 413 + 601);
  EXPECT_EQ(directory.song_count(), 2u);
}

TEST(LibraryFileTest, EmptyDirectoryIsAllZero) {
  EXPECT_EQ(SongDirectory().encode(), std::string(HEADER_SIZE, '\0'));
}

TEST(LibraryFileTest, NameRule) {
  using namespace std::string_literals;
  struct Case {
    std::string line;
    std::string name;
  } cases[] = {
      {"", std::string(12, '\0')},
      {"abcdefghijk", "abcdefghijk\0"s},
      {"abcdefghijkl", "abcdefghijk\0"s},
      {"MiXeD.H", "mixed.h\0\0\0\0\0"s},
      {"a\0B"s, "a\0b\0\0\0\0\0\0\0\0\0"s},
      {" sub\\X.h", " sub\\x.h\0\0\0\0"s},
      {"\xc3\x89t\xc3\xa9.h", "\xc3\x89t\xc3\xa9.h\0\0\0\0\0"s},  // UTF-8 bytes are no upper case
  };
  for (const Case& c : cases) EXPECT_EQ(name_of(c.line), c.name) << c.line;
}

TEST(LibraryFileTest, NameRuleFollowsTheLocale) {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_CTYPE, "C")) GTEST_SKIP() << "the C library takes no LC_CTYPE locale";
  EXPECT_EQ(name_of("\xC9"), std::string("\xC9") + std::string(11, '\0'));
  if (std::setlocale(LC_CTYPE, "en_US.ISO-8859-1") ||
      std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1")) {
    EXPECT_EQ(name_of("\xC9"), std::string("\xE9") + std::string(11, '\0'));
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(LibraryFileTest, LengthsAndOffsets) {
  SongDirectory directory;
  directory.add_song("empty", 0);
  directory.add_song("ten", 10);
  directory.add_song("", 20);
  EXPECT_EQ(directory.entry(0).offset, 1536);
  EXPECT_EQ(directory.entry(0).length, 1);
  EXPECT_EQ(directory.entry(1).offset, 1537);
  EXPECT_EQ(directory.entry(1).length, 11);
  EXPECT_EQ(directory.entry(2).offset, 1548);
  EXPECT_EQ(directory.entry(2).length, 21);
  EXPECT_EQ(directory.entry(2).name, directory_name(""));
}

TEST(LibraryFileTest, LimitsOfTheFields) {
  EXPECT_EQ(entry_length(MAX_TEXT_SIZE), 65535);
  SongDirectory directory;
  EXPECT_TRUE(directory.song_fits(MAX_TEXT_SIZE));
  EXPECT_FALSE(directory.song_fits(MAX_TEXT_SIZE + 1));
  directory.add_song("big", MAX_TEXT_SIZE);  // next text would start at 1536 + 65535
  EXPECT_FALSE(directory.song_fits(0));

  SongDirectory up_to_the_edge;
  up_to_the_edge.add_song("a", 65535 - 1536 - 1);  // next text starts at 65535
  EXPECT_EQ(up_to_the_edge.next_offset(), 65535u);
  EXPECT_TRUE(up_to_the_edge.song_fits(0));

  SongDirectory full;
  for (size_t i = 0; i < DIRECTORY_SLOTS; ++i) full.add_song("s", 0);
  EXPECT_FALSE(full.song_fits(0));
  std::string bytes = full.encode();
  for (size_t slot = 0; slot < DIRECTORY_SLOTS; ++slot) {
    EXPECT_NE(bytes.substr(slot * ENTRY_SIZE, ENTRY_SIZE), std::string(ENTRY_SIZE, '\0'));
  }
}

TEST(LibraryFileTest, EntryDecodesWhatItEncodes) {
  DirectoryEntry entry;
  entry.name = directory_name("song.h");
  entry.offset = 0xBEEF;
  entry.length = 0x0102;
  auto bytes = entry.encode();
  EXPECT_EQ(bytes[12], 0xEF);
  EXPECT_EQ(bytes[13], 0xBE);
  DirectoryEntry back = DirectoryEntry::decode(bytes.data());
  EXPECT_EQ(back.name, entry.name);
  EXPECT_EQ(back.offset, entry.offset);
  EXPECT_EQ(back.length, entry.length);
}

}  // namespace
}  // namespace songpack
