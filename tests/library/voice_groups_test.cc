#include "library/voice_groups.h"

#include <gtest/gtest.h>

#include <sstream>

#include "library/library_listing.h"

namespace songpack {
namespace {

// A library of songs under `lines`, each text "t".
LibraryCheck library_of(const std::vector<std::string>& lines, std::string* bytes) {
  SongDirectory directory;
  std::string data;
  for (const std::string& line : lines) {
    directory.add_song(line, 1);
    data += "t";
    data += '\0';
  }
  *bytes = directory.encode() + data;
  return check_library({*bytes, bytes->size()});
}

TEST(VoiceGroupsTest, TheNameRuleOnSlotNames) {
  struct Case {
    const char* name;
    const char* group;  // null: no voice
    int number;
  } cases[] = {
      {"duet.1.h", "duet", 1},
      {"duet.2", "duet", 2},
      {"trio.3.", "trio", 3},
      {"abcdefg.9.h", "abcdefg", 9},
      {"longname1.2", "longname1", 2},
      {"a.1.2.h", "a", 1},
      {"my.song.2.h", "my.song", 2},
      {"x.1.backup", "x", 1},
      {"duet.0.h", nullptr, 0},
      {"duet.10.h", nullptr, 0},
      {".1.h", nullptr, 0},
      {"duet1.h", nullptr, 0},
      {"duet.1h", nullptr, 0},
      {"duet.h", nullptr, 0},
      {"duet.", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const Case& c : cases) {
    std::optional<SlotVoice> voice = slot_voice(c.name);
    ASSERT_EQ(voice.has_value(), c.group != nullptr) << c.name;
    if (!voice) continue;
    EXPECT_EQ(voice->group, c.group) << c.name;
    EXPECT_EQ(voice->number, c.number) << c.name;
  }
}

TEST(VoiceGroupsTest, GroupsAreTwoSlotsOrMoreOfOneName) {
  std::string bytes;
  LibraryCheck check = library_of(
      {"morning.h", "duet.1.h", "duet.2.h", "solo.1.h", "trio.2.h", "Trio.1.h", "x.h", "trio.2.c"},
      &bytes);
  std::vector<VoiceGroup> groups = voice_groups(check);
  ASSERT_EQ(groups.size(), 2u);  // solo.1.h alone is a song like any other
  EXPECT_EQ(groups[0].name, "duet");
  EXPECT_TRUE(groups[0].whole());
  EXPECT_TRUE(groups[0].in_order());
  EXPECT_EQ(group_line(groups[0]), "group duet: voices 1, 2 in slots 1, 2");
  // The trio: voice 2 twice, out of order, and apart.
  EXPECT_EQ(groups[1].name, "trio");
  EXPECT_FALSE(groups[1].whole());
  EXPECT_FALSE(groups[1].in_order());
  EXPECT_EQ(group_line(groups[1]), "group trio: voices 2, 1, 2 in slots 4, 5, 7");
  EXPECT_EQ(group_of_slot(groups, 2), &groups[0]);
  EXPECT_EQ(group_of_slot(groups, 3), nullptr);
  EXPECT_EQ(find_group(groups, "Duet"), &groups[0]);
  EXPECT_EQ(find_group(groups, "solo"), nullptr);

  LibraryCheck apart = library_of({"duet.2.h", "duet.1.h"}, &bytes);
  EXPECT_TRUE(voice_groups(apart)[0].whole());
  EXPECT_FALSE(voice_groups(apart)[0].in_order());
}

TEST(VoiceGroupsTest, ListAndItsJsonShowTheGroupsAndNothingMoreWithoutThem) {
  std::string bytes;
  LibraryCheck plain = library_of({"one.h", "solo.1.h"}, &bytes);
  std::ostringstream table, json;
  write_listing_table(table, {bytes, bytes.size()}, plain, 0);
  write_listing_json(json, "lib.dat", {bytes, bytes.size()}, plain);
  EXPECT_EQ(table.str().find("group"), std::string::npos);
  EXPECT_EQ(json.str().find("groups"), std::string::npos);

  LibraryCheck grouped = library_of({"one.h", "duet.1.h", "duet.2.h"}, &bytes);
  std::ostringstream grouped_table, grouped_json;
  write_listing_table(grouped_table, {bytes, bytes.size()}, grouped, 0);
  write_listing_json(grouped_json, "lib.dat", {bytes, bytes.size()}, grouped);
  const std::string lines = grouped_table.str();
  EXPECT_EQ(lines.substr(lines.find("3 of 96")),
            "3 of 96 slots used, 1542 bytes, 63994 bytes left below the offset limit of 65536\n"
            "group duet: voices 1, 2 in slots 1, 2\n");
  EXPECT_NE(grouped_json.str().find(
                ", \"groups\": [{\"group\": \"duet\", \"voices\": [{\"slot\": 1, \"voice\": 1}, "
                "{\"slot\": 2, \"voice\": 2}], \"whole\": true, \"in_order\": true}], "
                "\"problems\": []"),
            std::string::npos)
      << grouped_json.str();
}

}  // namespace
}  // namespace songpack
