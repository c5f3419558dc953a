#include "io/path_names.h"

#include <gtest/gtest.h>

#include <string>

namespace songpack {
namespace {

struct PathCase {
  std::string path;
  std::string base;
  std::string prefix;
  std::string parent;
  std::string stem;
};

// Each path in the POSIX and in the Windows spelling comes apart the same way.
TEST(PathNamesTest, TakesPathsApartAtEitherSeparator) {
  const PathCase cases[] = {
      {"march.h", "march.h", "", "", "march"},
      {"data/march.h", "march.h", "data/", "data", "march"},
      {"data\\march.h", "march.h", "data\\", "data", "march"},
      {"a/b\\c.tar.gz", "c.tar.gz", "a/b\\", "a/b", "c.tar"},
      {"/march.h", "march.h", "/", "/", "march"},
      {"\\march.h", "march.h", "\\", "\\", "march"},
      {"data/", "", "data/", "data", ""},
      {"data/.hidden", ".hidden", "data/", "data", ".hidden"},
      {"no_dot", "no_dot", "", "", "no_dot"},
      {"", "", "", "", ""},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(base_name(c.path), c.base);
    EXPECT_EQ(folder_prefix(c.path), c.prefix);
    EXPECT_EQ(parent_folder(c.path), c.parent);
    EXPECT_EQ(file_stem(c.path), c.stem);
    // The prefix and the base name make the path again.
    EXPECT_EQ(folder_prefix(c.path) + base_name(c.path), c.path);
  }
}

TEST(PathNamesTest, JoinsANameToAFolderWithOneSeparator) {
  EXPECT_EQ(join_path("", "march.h"), "march.h");
  EXPECT_EQ(join_path("songs", "march.h"), "songs/march.h");
  EXPECT_EQ(join_path("songs/", "march.h"), "songs/march.h");
  EXPECT_EQ(join_path("songs\\", "march.h"), "songs\\march.h");
  EXPECT_EQ(join_path("/", "march.h"), "/march.h");
}

TEST(PathNamesTest, HostAndPlainPathsTakeBothSeparators) {
  EXPECT_EQ(host_path("data\\songs\\march.h"), "data/songs/march.h");
  EXPECT_EQ(plain_path("data\\.\\songs//march.h"), "data/songs/march.h");
  EXPECT_EQ(plain_path("a/b/../c"), "a/c");
  EXPECT_EQ(plain_path(""), ".");
  EXPECT_EQ(plain_path("./"), ".");
  EXPECT_EQ(plain_path("/../x"), "/x");
}

// A path the host gives back keeps a backslash as a byte of its name on POSIX.
TEST(PathNamesTest, HostPathsTakeTheHostsSeparators) {
  const std::string host = host_separators();
#ifdef _WIN32
  EXPECT_EQ(host, "/\\");
  EXPECT_EQ(base_name("li\\b.dat", Separators::Host), "b.dat");
#else
  EXPECT_EQ(host, "/");
  EXPECT_EQ(base_name("li\\b.dat", Separators::Host), "li\\b.dat");
  EXPECT_EQ(parent_folder("li\\b.dat", Separators::Host), "");
#endif
  EXPECT_EQ(base_name("songs/li\\b.dat", Separators::Either), "b.dat");
  EXPECT_TRUE(is_path_separator('/', Separators::Host));
  EXPECT_FALSE(is_path_separator('\0'));
}

}  // namespace
}  // namespace songpack
