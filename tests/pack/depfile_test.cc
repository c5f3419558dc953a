#include "pack/depfile.h"

#include <gtest/gtest.h>

namespace songpack {
namespace {

// The spelling of a prerequisite, or "refused: why".
std::string spelled(const std::string& path, bool target = false) {
  std::string why;
  std::optional<std::string> escaped = make_escaped(path, target, &why);
  return escaped ? *escaped : "refused: " + why;
}

TEST(DepfileTest, NamesAreSpelledAsMakeAndNinjaReadThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"data/a.h", "data/a.h"},
      {"data/a b.h", "data/a\\ b.h"},
      {"data/#1.h", "data/\\#1.h"},
      {"data/$5.h", "data/$$5.h"},
      {"C:/songs/a.h", "C\\:/songs/a.h"},
      {"data/100%.h", "data/100%.h"},
      {"data/caf\xc3\xa9.h", "data/caf\xc3\xa9.h"},
      {"data/a;b.h", "refused: make takes ';' for the start of a command"},
      {"data/a|b.h", "refused: ninja ends a name at '|'"},
      {"data/it's.h", "refused: ninja ends a name at \"'\""},
      {"data/a\tb.h", "refused: ninja ends a name at '\\x09'"},
      {"data/a\nb.h", "refused: it holds a line break, which ends a rule"},
      {"data/x=y.h", "refused: make takes '=' for an assignment"},
      {"data/*.h", "refused: make takes '*' for a wildcard"},
      {"data/song (live).h", "refused: make takes '(' for the start of an archive's member"},
      {"data/a.h ", "refused: make reads a blank at either end of a name otherwise"},
      {"data/a:", "refused: ninja reads a name ending in ':' otherwise"},
      {"~/a.h", "refused: make takes a leading '~' for a home folder"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(spelled(path), expected) << path;
  EXPECT_EQ(spelled("lib%.dat", true), "refused: make takes a target holding '%' for a pattern");
  EXPECT_EQ(spelled(".PHONY", true), "refused: make takes .PHONY for one of its special targets");
  EXPECT_EQ(spelled("li\\b.dat", true), "li\\b.dat");
  EXPECT_EQ(spelled("lib\\", true), "refused: make and ninja read a trailing '\\' otherwise");
}

TEST(DepfileTest, TheRuleLeavesOutWhatItCannotName) {
  DepfileRule rule =
      depfile_rule("lib.dat", "data/!flist", {"data/a.h", "data/a;b.h", "data/c d.h"}, false);
  EXPECT_EQ(rule.text, "lib.dat: data/!flist \\\n  data/a.h \\\n  data/c\\ d.h\n");
  ASSERT_EQ(rule.left_out.size(), 1u);
  EXPECT_EQ(rule.left_out[0].path, "data/a;b.h");
  // Without its target or its list there is no rule, and the sources need no word.
  rule = depfile_rule("lib;1.dat", "data/!flist", {"data/a;b.h"}, false);
  EXPECT_EQ(rule.text, "");
  ASSERT_EQ(rule.left_out.size(), 1u);
  EXPECT_EQ(rule.left_out[0].path, "lib;1.dat");
}

// On Windows, where both separate folders, paths given with '\' and '/' mixed come out with
// '/' alone, which make, ninja and CMake read there too.
TEST(DepfileTest, OneSeparatorWhereBackslashSeparatesFolders) {
  const std::vector<std::string> sources = {"songs/data/a.h", "songs/data/sub/b.h"};
  EXPECT_EQ(depfile_rule("build\\songlib.dat", "songs\\data/!flist", sources, true).text,
            "build/songlib.dat: songs/data/!flist \\\n  songs/data/a.h \\\n"
            "  songs/data/sub/b.h\n");
  // Elsewhere a backslash in the library's name is a byte of the name.
  EXPECT_EQ(depfile_rule("build\\songlib.dat", "songs/data/!flist", sources, false).text,
            "build\\songlib.dat: songs/data/!flist \\\n  songs/data/a.h \\\n"
            "  songs/data/sub/b.h\n");
}

}  // namespace
}  // namespace songpack
