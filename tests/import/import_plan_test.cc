#include "import/import_plan.h"

#include <gtest/gtest.h>

#include "library/library_format.h"

namespace songpack {
namespace {

SongToWrite song(const std::string& text) { return {text, "tunes.txt, line 1", "tunes.txt", 1}; }

std::vector<std::string> names(const ImportPlan& plan) {
  std::vector<std::string> names;
  for (const PlannedFile& file : plan.files) names.push_back(file.file_name);
  return names;
}

TEST(ImportPlanTest, NamesAreUniqueInTheFolderAndTheList) {
  LibraryState library;
  library.listed = {{"minuet.h", 40}, {"gone.h", 30}};
  library.folder_files = {"minuet.h", "Waltz.h", "!flist"};
  ImportPlan plan = plan_import({song("Minuet:d=4:c"), song("waltz:d=4:c"), song("gone:d=4:c"),
                                 song("New Tune:d=4:c"), song("new tune:d=4:e")},
                                library);
  ASSERT_TRUE(plan.ok);
  // Two songs of one name: the second is renamed, and so is its header.
  EXPECT_EQ(names(plan), (std::vector<std::string>{"minuet-2.h", "waltz-2.h", "gone-2.h",
                                                   "new_tune.h", "new_tune_2.h"}));
  EXPECT_EQ(plan.files[4].text, "new tune 2:d=4:e");
  ASSERT_EQ(plan.messages.size(), 1u);
  EXPECT_EQ(plan.messages[0].text,
            "the name \"new tune\" is another song's of this import: this one is \"new tune 2\"");
  EXPECT_EQ(plan.list_lines, names(plan));
  EXPECT_EQ(plan.songs_listed, 7u);
  for (const PlannedFile& file : plan.files) {
    EXPECT_FALSE(file.replaces);
    EXPECT_TRUE(file.add_to_list);
  }
  // The texts start where the packer will put them: after the listed ones.
  EXPECT_EQ(plan.files[0].text_offset, HEADER_SIZE + 41 + 31);
  EXPECT_EQ(plan.files[1].text_offset, HEADER_SIZE + 41 + 31 + 13);
}

TEST(ImportPlanTest, NamesCutToTenBytesStayUnique) {
  // As the portable form cuts them: never ending in a blank or punctuation.
  std::vector<std::string> texts;
  for (const char* name : {"Castle on", "castle on", "Castle o 2", "The Hag's", "Tune", "Tune"}) {
    texts.push_back(std::string(name) + ":d=4:c");
  }
  std::vector<SongToWrite> songs;
  for (const std::string& text : texts) songs.push_back(song(text));
  ImportPlan plan = plan_import(songs, {});
  ASSERT_TRUE(plan.ok);
  std::vector<std::string> got;
  for (const PlannedFile& file : plan.files)
    got.push_back(file.text.substr(0, file.text.find(':')));
  EXPECT_EQ(got, (std::vector<std::string>{"Castle on", "castle o 2", "Castle o 3", "The Hag's",
                                           "Tune", "Tune 2"}));
  for (const std::string& name : got) EXPECT_LE(name.size(), 10u) << name;
  EXPECT_EQ(plan.messages.size(), 3u);
}

TEST(ImportPlanTest, ReplacingKeepsTheListLine) {
  LibraryState library;
  library.listed = {{"minuet.h", 40}};
  library.folder_files = {"minuet.h"};
  PlanOptions options;
  options.existing = ExistingFiles::Replace;
  ImportPlan plan = plan_import({song("minuet:d=4:c,d,e")}, library, options);
  ASSERT_TRUE(plan.ok);
  ASSERT_EQ(plan.files.size(), 1u);
  EXPECT_EQ(plan.files[0].file_name, "minuet.h");
  EXPECT_TRUE(plan.files[0].replaces);
  EXPECT_FALSE(plan.files[0].add_to_list);
  EXPECT_TRUE(plan.list_lines.empty());
  EXPECT_EQ(plan.library_size, HEADER_SIZE + 17);
}

// Under --replace the header takes the spelling the list gives, which the packer reads, or
// the folder's for a name not listed; spellings that disagree are refused, naming both.
TEST(ImportPlanTest, ReplacingTakesTheListedSpelling) {
  PlanOptions options;
  options.existing = ExistingFiles::Replace;
  struct Case {
    std::vector<ListedSong> listed;
    std::vector<std::string> folder;
    std::string file;  // empty: refused
    bool replaces;
    bool added;
    std::string refusal;
  } cases[] = {
      {{{"Minuet.h", 40}}, {"Minuet.h"}, "Minuet.h", true, false, ""},
      {{{"Minuet.h", 40}}, {}, "Minuet.h", false, false, ""},
      {{}, {"MINUET.H"}, "MINUET.H", true, true, ""},
      {{}, {"Minuet.h", "minuet.h"}, "minuet.h", true, true, ""},
      {{{"Minuet.h", 40}},
       {"minuet.h"},
       "",
       false,
       false,
       "--replace: the list names Minuet.h and the folder holds minuet.h, one name in two "
       "spellings: rename one so that both agree"},
      {{},
       {"MINUET.h", "Minuet.h"},
       "",
       false,
       false,
       "--replace: the folder holds MINUET.h and Minuet.h, one name in two spellings: keep one "
       "of them"},
  };
  for (const Case& c : cases) {
    LibraryState library{c.listed, c.folder};
    ImportPlan plan = plan_import({song("minuet:d=4:c")}, library, options);
    if (c.file.empty()) {
      EXPECT_FALSE(plan.ok);
      ASSERT_EQ(plan.messages.size(), 1u);
      EXPECT_EQ(plan.messages[0].text, c.refusal);
      continue;
    }
    ASSERT_TRUE(plan.ok) << c.file;
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.files[0].file_name, c.file);
    EXPECT_EQ(plan.files[0].replaces, c.replaces) << c.file;
    EXPECT_EQ(plan.files[0].add_to_list, c.added) << c.file;
  }
}

// A name the packer would take for code is changed, and the header holds the new one.
TEST(ImportPlanTest, NamesThatLookLikeCode) {
  ImportPlan plan = plan_import({song("PROGMEM:d=4:c")}, {});
  ASSERT_TRUE(plan.ok);
  ASSERT_EQ(plan.messages.size(), 1u);
  EXPECT_EQ(plan.messages[0].severity, Severity::Warning);
  EXPECT_EQ(plan.messages[0].text,
            "the name \"PROGMEM\" holds what the packer and songlib check take for C code: "
            "written as \"Progmem\"");
  EXPECT_EQ(plan.files[0].text, "Progmem:d=4:c");
  EXPECT_EQ(planned_header(plan.files[0]).find("\"PROGMEM"), std::string::npos);
}

TEST(ImportPlanTest, SlotNamesThatWouldCollide) {
  LibraryState library;
  library.listed = {{"moonlight_sonata_1.h", 50}};
  ImportPlan plan =
      plan_import({song("Moonlight Sonata 2:d=4:c"), song("Moonlight Sonata 3:d=4:c")}, library);
  ASSERT_TRUE(plan.ok);
  EXPECT_EQ(names(plan), (std::vector<std::string>{"moonlight-2.h", "moonlight-3.h"}));
  ASSERT_EQ(plan.messages.size(), 2u);
  EXPECT_EQ(plan.messages[0].severity, Severity::Warning);
  EXPECT_NE(plan.messages[0].text.find("moonlight_sonata_1.h"), std::string::npos);
  EXPECT_EQ(plan.files[0].slot_name, "moonlight-2");
  PlanOptions keep;
  keep.slot_names = SlotNames::Keep;
  plan = plan_import({song("Moonlight Sonata 2:d=4:c")}, library, keep);
  ASSERT_TRUE(plan.ok);
  EXPECT_EQ(names(plan), std::vector<std::string>{"moonlight_sonata_2.h"});
  ASSERT_EQ(plan.messages.size(), 1u);
  EXPECT_NE(plan.messages[0].text.find("finds only the first"), std::string::npos);
}

TEST(ImportPlanTest, TheLibrarysLimitsBeforeAnythingIsWritten) {
  // 95 songs listed: one more fits, two do not.
  LibraryState full;
  for (int i = 0; i < 95; ++i) full.listed.push_back({"s" + std::to_string(i) + ".h", 10});
  EXPECT_TRUE(plan_import({song("a:d=4:c")}, full).ok);
  ImportPlan plan = plan_import({song("a:d=4:c"), song("b:d=4:c")}, full);
  EXPECT_FALSE(plan.ok);
  ASSERT_FALSE(plan.messages.empty());
  EXPECT_NE(plan.messages.back().text.find("96 slots"), std::string::npos);
  // Texts that would start past the last offset a slot reaches.
  LibraryState big;
  big.listed = {{"big.h", 63000}};
  std::string long_song = "long:d=4,o=5,b=100:c";
  while (long_song.size() < 2000) long_song += ",c";
  plan = plan_import({song(long_song), song("other" + long_song.substr(4))}, big);
  EXPECT_FALSE(plan.ok);
  ASSERT_EQ(plan.messages.size(), 1u);
  EXPECT_EQ(plan.messages[0].severity, Severity::Error);
  EXPECT_NE(plan.messages[0].text.find("past 65535"), std::string::npos) << plan.messages[0].text;
  // A text longer than a slot describes.
  std::string huge = "huge:d=4:c";
  while (huge.size() <= MAX_TEXT_SIZE) huge += ",c";
  plan = plan_import({song(huge)}, {});
  EXPECT_FALSE(plan.ok);
  EXPECT_NE(plan.messages[0].text.find("longer than the 65534"), std::string::npos);
}

TEST(ImportPlanTest, ATextAHeaderCannotCarry) {
  ImportPlan plan = plan_import({song("say \"hi\":d=4:c")}, {});
  EXPECT_FALSE(plan.ok);
  ASSERT_EQ(plan.messages.size(), 1u);
  EXPECT_EQ(plan.messages[0].line, 1u);
  EXPECT_TRUE(plan.files.empty());
}

TEST(ImportPlanTest, IdentifiersDiffer) {
  ImportPlan plan = plan_import({song("a-1:d=4:c"), song("a_1:d=4:c")}, {});
  ASSERT_TRUE(plan.ok);
  ASSERT_EQ(plan.files.size(), 2u);
  EXPECT_NE(planned_header(plan.files[0]).find("const char a_1[] PROGMEM"), std::string::npos);
  EXPECT_NE(planned_header(plan.files[1]).find("const char a_1_2[] PROGMEM"), std::string::npos);
}

// A plan that takes the texts holds each once, and gives back what a plan made again needs:
// the songs as they were, whatever the plan renamed; and plans the same both times.
TEST(ImportPlanTest, TakenTextsAreGivenBackForAPlanMadeAgain) {
  std::vector<SongToWrite> given = {song("Dup:d=4:c"), song("Dup:d=4:e"), song("PROGMEM:d=4:c")};
  given.push_back({"Duet:d=4:c", "duet.mid, voice 1 of 2", "duet.mid", 0, 1, 2});
  given.push_back({"Duet:d=4:e", "duet.mid, voice 2 of 2", "duet.mid", 0, 2, 2});
  const std::vector<SongToWrite> songs = given;
  const ImportPlan copied = plan_import(songs, {});
  ImportPlan plan = plan_import_taking(&given, {});
  ASSERT_TRUE(plan.ok);
  ASSERT_EQ(plan.files.size(), 5u);
  for (size_t i = 0; i < plan.files.size(); ++i) {
    EXPECT_EQ(plan.files[i].text, copied.files[i].text) << i;
    EXPECT_EQ(plan.files[i].song, i);
    // Taken where the plan holds it as it is; kept where it is renamed.
    EXPECT_EQ(given[i].text.empty(), plan.files[i].text == songs[i].text) << i;
    EXPECT_EQ(plan.files[i].origin, songs[i].origin) << i;
  }
  give_back_texts(plan, &given);
  for (size_t i = 0; i < songs.size(); ++i) {
    EXPECT_EQ(given[i].text, songs[i].text) << i;
    EXPECT_EQ(given[i].origin, songs[i].origin) << i;
  }
  const ImportPlan again = plan_import_taking(&given, {});
  EXPECT_EQ(names(again), names(copied));
}

}  // namespace
}  // namespace songpack
