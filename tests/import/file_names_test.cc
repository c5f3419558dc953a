#include "import/file_names.h"

#include <gtest/gtest.h>

namespace songpack {
namespace {

TEST(FileNamesTest, StemsOfSongNames) {
  struct Case {
    const char* name;
    const char* stem;
  } cases[] = {
      {"Minuet", "minuet"},
      {"Haunt House", "haunt_house"},
      {"F\xC3\xBCr Elise", "fur_elise"},  // accents go
      {"Stra\xC3\x9F"
       "e",
       "strasse"},
      {"\xE2\x99\xAA song \xE2\x99\xAA", "song"},  // other UTF-8 becomes '_' and goes at the ends
      {"../../etc/passwd", "etc_passwd"},
      {"a\\b/c:d", "a_b_c_d"},
      {".hidden", "hidden"},
      {"-option", "option"},
      {"tune.h", "tune"},
      {"trailing...", "trailing"},
      {"", "song"},
      {"...", "song"},
      {"CON", "con_"},
      {"nul.txt", "nul_.txt"},
      {"com7", "com7_"},
      {"com10", "com10"},
      {"lpt1x", "lpt1x"},
      {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
       "abcdefghijklmnopqrstuvwxyzabcdefghijklmnop"},
  };
  for (const Case& c : cases) {
    std::string stem = header_stem(c.name);
    EXPECT_EQ(stem, c.stem) << c.name;
    EXPECT_TRUE(is_safe_file_name(stem + ".h")) << stem;
    EXPECT_LE(stem.size() + 2 + 4, MAX_FILE_NAME_SIZE) << stem;
  }
}

TEST(FileNamesTest, SafeNames) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {{"minuet.h", true}, {"Minuet-2.h", true}, {"", false},           {".h", false},
               {"a/b.h", false},   {"a\\b.h", false},    {"a b.h", false},      {"aux.h", false},
               {"AUX", false},     {"tune.", false},     {"t\xC3\xA9.h", false}};
  for (const Case& c : cases) EXPECT_EQ(is_safe_file_name(c.name), c.safe) << c.name;
}

TEST(FileNamesTest, SlotNamesAndIdentifiers) {
  EXPECT_EQ(slot_name("Moonlight_Sonata.h"), "moonlight_s");
  EXPECT_EQ(slot_name("a.h"), "a.h");
  struct Case {
    const char* stem;
    const char* identifier;
  } cases[] = {{"minuet", "minuet"},
               {"haunt_house-2", "haunt_house_2"},
               {"1812", "song_1812"},
               {"int", "int_song"},
               {"nul_.txt", "nul_txt"},
               {"__x__", "x"},
               {"", "song"}};
  for (const Case& c : cases) EXPECT_EQ(c_identifier(c.stem), c.identifier) << c.stem;
}

}  // namespace
}  // namespace songpack
