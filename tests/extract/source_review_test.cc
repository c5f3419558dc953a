#include "extract/source_review.h"

#include <gtest/gtest.h>

#include "extract/song_extraction.h"
#include "support/fake_file_system.h"

namespace songpack {
namespace {

// The review's warnings for `source`, read through a reader of `buffer` bytes.
std::vector<SourceWarning> review_of(const std::string& source,
                                     size_t buffer = LineReader::DEFAULT_BUFFER_SIZE) {
  FakeFileSystem fs;
  fs.create("song.h", source);
  LineReader reader(fs, "song.h", buffer);
  ScratchFile scratch(fs, SCRATCH_PATH, 1 << 20);
  Status problem = Status::ok();
  SourceReview review;
  extract_song(reader, scratch, &problem, &review);
  scratch.close();
  return review.finish();
}

// The warnings for `source` as "LINE kind" strings, where kind is a word the message holds.
std::vector<std::string> warnings_for(const std::string& source, size_t buffer) {
  const std::pair<const char*, const char*> kinds[] = {
      {"also holds quoted text", "quote"}, {"is empty", "empty"},
      {"nothing but blanks", "blank"},     {"goes on after the song", "after"},
      {"in a comment", "comment"},         {"on a preprocessor line", "directive"},
      {"in a quoted string", "string"},    {"lines hold PROGMEM", "several"},
      {"ends on its own line", "ends"},    {"table of numbers", "numbers"},
      {"table of pointers", "pointers"},   {"indented", "indented"},
  };
  std::vector<std::string> found;
  for (const SourceWarning& warning : review_of(source, buffer)) {
    std::string kind = "?" + warning.message;
    for (const auto& [words, name] : kinds) {
      if (warning.message.find(words) != std::string::npos) kind = name;
    }
    found.push_back(std::to_string(warning.line) + " " + kind);
  }
  return found;
}

using Warnings = std::vector<std::string>;

TEST(SourceReviewTest, OwnStyleSourcesGiveNoWarning) {
  const std::string cases[] = {
      "const char s[] PROGMEM =\n\"t:d=4,o=5,b=100:c,e\";\n",
      "// a song\r\nconst char s[] PROGMEM =\r\n\"t:d=4,o=5,b=100:\"\r\n\"c,e;\";\r\n",
      "/* Song: \"x\"; PROG MEM */\n#include <avr/pgmspace.h>\n\nconst char s[] PROGMEM =\n"
      "\"a;b\"\n\"c\\\";d\";\n\n\n",
      // Blanks at a join, but not at the start: a song's own choice.
      "x PROGMEM =\n\"t:\"\n  \"c\";\n",
      // Blanks inside the quotes are the song's.
      "x PROGMEM =\n\"  t:\"\n\"  c\";\n",
      "// \"quoted\" and ; in comments\nconst char s[] PROGMEM = \n\"a\"\n\"b\"  ;  \r\n",
      "const char s[] PROGMEM =\n\"only line, no line break\";",
  };
  for (const std::string& source : cases) {
    for (size_t buffer : {size_t{16}, LineReader::DEFAULT_BUFFER_SIZE}) {
      EXPECT_EQ(warnings_for(source, buffer), Warnings{}) << source;
    }
  }
}

TEST(SourceReviewTest, WarningsWithTheirLines) {
  struct Case {
    const char* name;
    std::string source;
    Warnings warnings;
  } cases[] = {
      {"whole string on the declaration line",
       "const char s[] PROGMEM = \"t:d=4:c\";\n",
       {"1 quote", "1 empty"}},
      {"one-line songs, two of them",
       "const char a[] PROGMEM = \"a:c\";\nconst char b[] PROGMEM = \"b:d\";\n",
       {"1 quote", "2 several"}},
      {"empty text", "// x\nconst char s[] PROGMEM =\n\n", {"2 empty"}},
      {"quotes and semicolons only", "PROGMEM\n\"\";\n", {"1 empty"}},
      {"blanks only", "PROGMEM\n  \" \t\";\n", {"1 blank"}},
      {"an include guard after the song",
       "#ifndef S\n#define S\nconst char s[] PROGMEM =\n\"t:c\";\n#endif\n",
       {"5 after"}},
      {"code after the song, CR LF",
       "const char s[] PROGMEM =\r\n\"t:c\";\r\n\r\nvoid setup() {}\r\n",
       {"4 after"}},
      {"a comment after the semicolon", "x PROGMEM =\n\"t:c\"; // end\n", {"2 after"}},
      {"a semicolon inside the quotes does not end the song",
       "x PROGMEM =\n\"a;b\"\n\"c\";\n\nint x;\n",
       {"5 after"}},
      {"an escaped quote does not end the quotes",
       "x PROGMEM =\n\"a\\\";\"\n\"c\";\nz\n",
       {"4 after"}},
      {"the marker in a line comment",
       "// stored in PROGMEM\nconst char s[] =\n\"t\";\n",
       {"1 comment"}},
      {"the marker in a block comment",
       "/* songs go\n in PROGMEM */\nconst char s[] PROGMEM =\n\"t\";\n",
       {"2 comment", "3 several"}},
      {"the marker on an include line", "#include \"PROGMEM.h\"\nx\n", {"1 directive"}},
      {"the marker on a continued define", "#define SONG \\\n  PROGMEM\n\"t\";\n", {"2 directive"}},
      {"the marker in a string", "puts(\"PROGMEM\");\n\"t\";\n", {"1 string"}},
      {"a declaration that holds no song",
       "extern const int notes[] PROGMEM;\nconst int x = 1;\n",
       {"1 ends"}},
      {"quote in a comment on the marker line", "PROGMEM // \"x\"\n\"t\";\n", {}},
      {"three markers",
       "a PROGMEM\n\"t\";\nb PROGMEM\n\"u\";\nc PROGMEM\n\"v\";\n",
       {"3 after", "3 several"}},
      {"a table of numbers", "const int notes[] PROGMEM = {\n  262, 294\n};\n", {"1 numbers"}},
      {"a table of numbers on one line",
       "const int d[] PROGMEM = {4, 8};\n",
       {"1 numbers", "1 empty"}},
      {"a bitmap in binary constants",
       "const byte logo[] PROGMEM = {\n  B00111100, B01000010\n};\n",
       {"1 numbers"}},
      {"notes by their names",
       "const int melody[] PROGMEM = {\n  NOTE_C4, NOTE_G3\n};\n",
       {"1 numbers"}},
      {"a bitmap after a comment",
       "static const unsigned char PROGMEM logo[] = { // 8 by 8\n  0x3c, 0x42 };\n",
       {"1 numbers"}},
      {"a table of pointers",
       "const char* const songs[] PROGMEM = {intro, outro};\n",
       {"1 pointers", "1 empty"}},
      {"a table of number tables after the first",
       "const int a[] PROGMEM = {\n1};\nconst int b[] PROGMEM = {\n2};\n",
       {"1 numbers", "3 after", "3 several"}},
      {"indented lines, CR LF",
       "// a song\r\nconst char s[] PROGMEM =\r\n  \"t:d=4,o=5,b=100:\"\r\n  \"c,e;\";\r\n",
       {"3 indented"}},
      {"indented lines with an empty line between",
       "x PROGMEM =\n\t\"t:\"\n\n\t\"c\"\n  ;\n",
       {"2 indented"}},
      {"one indented line", "x PROGMEM =\n" + std::string(20, ' ') + "\"t:c\";\n", {"2 indented"}},
      {"an indented header with an include guard",
       "#ifndef S\n#define S\n\nconst char s[] PROGMEM =\n    \"t:\"\n    \"c\";\n\n#endif\n",
       {"5 indented", "8 after"}},
      {"indented lines after the song's statement are not the song's",
       "x PROGMEM =\n\"t:c\";\n  int y;\n",
       {"3 after"}},
      {"an indented table of numbers", "const int n[] PROGMEM = {\n  1,\n  2 };\n", {"1 numbers"}},
      {"an indented text of blanks", "x PROGMEM =\n  \"  \";\n", {"1 blank"}},
      {"marker split over reader buffers",
       "x PROGMEM\n" + std::string(20, 'a') + "PROGMEM\n",
       {"2 several"}},
  };
  for (const Case& c : cases) {
    for (size_t buffer : {size_t{16}, LineReader::DEFAULT_BUFFER_SIZE}) {
      EXPECT_EQ(warnings_for(c.source, buffer), c.warnings) << c.name << ", buffer " << buffer;
    }
  }
}

// Headers that hold their songs as C code does point to the reading of C; tables of numbers,
// which it would not read either, do not.
TEST(SourceReviewTest, HeadersWrittenAsCPointToTheReadingOfC) {
  struct Case {
    std::string source;
    size_t pointing;  // warnings that name songlib pack --c-strings
  } cases[] = {
      {"const char s[] PROGMEM = \"t:d=4:c\";\n", 1},
      {"const char a[] PROGMEM =\n\"a:c\";\nconst char b[] PROGMEM =\n\"b:d\";\n", 2},
      {"#ifndef S\nconst char s[] PROGMEM =\n  \"t:\"\n  \"c\";\n#endif\n", 2},
      // Lines that are not quoted are no C strings either.
      {"x PROGMEM\n  t:c\n  d\n", 0},
      {"const char* const songs[] PROGMEM = {a, b};\n", 1},
      {"const int a[] PROGMEM = {\n1};\nconst int b[] PROGMEM = {\n2};\n", 0},
  };
  for (const Case& c : cases) {
    size_t pointing = 0;
    for (const SourceWarning& warning : review_of(c.source)) {
      pointing += warning.message.find(
                      "songlib pack --c-strings, which reads such headers as a "
                      "compiler does") != std::string::npos;
    }
    EXPECT_EQ(pointing, c.pointing) << c.source;
  }
}

// The words of the warnings that say how much is packed that should not be.
TEST(SourceReviewTest, IndentationAndWhatFollowsTheSongAreNamed) {
  const std::string c_strings =
      "songlib pack --c-strings, which reads such headers as a compiler does";
  struct Case {
    std::string source;
    std::string message;  // of the first warning
  } cases[] = {
      {"x PROGMEM =\n    \"t:\"\n    \"c,d\"\n    \"e\";\n",
       "the song's 3 lines are indented, so its text starts with 4 blanks and has blanks again "
       "wherever two of its lines join, and some players stop at the first blank; write the "
       "lines without indentation, or pack with " +
           c_strings},
      {"x PROGMEM =\n\t\"t:c\";\n",
       "the song's line is indented, so its text starts with a tab, and some players stop at "
       "the first blank; write the line without indentation, or pack with " +
           c_strings},
      {"x PROGMEM\n \tt:c\n \td\n",
       "the song's 2 lines are indented, so its text starts with 2 blanks and tabs and has "
       "blanks again wherever two of its lines join, and some players stop at the first blank; "
       "write the lines without indentation"},
      {"x PROGMEM =\n\"t:c\";\n\n#endif /* SONG_H */\n",
       "the source goes on after the song, whose statement ends on line 2; everything after "
       "it, from #endif /* SONG_H */ on, is packed into its text too; end the file with the "
       "song's statement, or pack with " +
           c_strings},
      {"x PROGMEM =\n\"t:c\"; void setup() { play(song, 1200, true); }\n",
       "the source goes on after the song, whose statement ends on line 2; everything after "
       "it, from void setup() { play(song... on, is packed into its text too; end the file "
       "with the song's statement, or pack with " +
           c_strings},
  };
  for (const Case& c : cases) {
    const std::vector<SourceWarning> warnings = review_of(c.source);
    ASSERT_FALSE(warnings.empty()) << c.source;
    EXPECT_EQ(warnings[0].message, c.message) << c.source;
  }
}

TEST(SourceReviewTest, NoMarkerGivesNoWarning) {
  EXPECT_EQ(warnings_for("just text\n", 64), Warnings{});
}

}  // namespace
}  // namespace songpack
