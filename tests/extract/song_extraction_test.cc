#include "extract/song_extraction.h"

#include <gtest/gtest.h>

#include "library/library_format.h"
#include "support/fake_file_system.h"

namespace songpack {
namespace {

using namespace std::string_literals;

class SongExtractionTest : public ::testing::Test {
 protected:
  // Extracts `source` and returns the scratch file's contents once it is kept.
  std::string extract(const std::string& source, size_t buffer = LineReader::DEFAULT_BUFFER_SIZE,
                      ExtractionOutcome expected = ExtractionOutcome::Extracted) {
    fs_.create("song.h", source);
    LineReader reader(fs_, "song.h", buffer);
    ExtractionOutcome outcome = extract_song(reader, scratch_, &problem_);
    EXPECT_EQ(outcome, expected) << problem_.message();
    EXPECT_TRUE(reader.at_end());
    EXPECT_TRUE(scratch_.keep().is_ok());
    EXPECT_EQ(scratch_.text_size(), fs_.contents(SCRATCH_PATH).size());
    return fs_.contents(SCRATCH_PATH);
  }

  // Extracts from an open reader and gives back the outcome.
  ExtractionOutcome extract_from(LineReader& reader) {
    return extract_song(reader, scratch_, &problem_);
  }

  FakeFileSystem fs_;
  ScratchFile scratch_{fs_, SCRATCH_PATH, 1 << 20};
  Status problem_ = Status::ok();
};

TEST_F(SongExtractionTest, WorkedExample) {
  std::string source =
      "// tune\r\n"
      "const char tune[] PROGMEM =\r\n"
      "  \"a4,b\"\r\n"
      "  \"c,d\";\r\n"
      "\r\n";
  std::string text = extract(source);
  EXPECT_EQ(text, "  a4,b  c,d");
  EXPECT_EQ(text.size(), 11u);
}

TEST_F(SongExtractionTest, Cases) {
  struct Case {
    const char* name;
    std::string source;
    std::string text;
  } cases[] = {
      {"marker line last, with lf", "x\nPROGMEM\n", ""},
      {"marker line last, without lf", "x\nPROGMEM", ""},
      {"text after the marker is lost", "a PROGMEM = \"lost\nkept\n", "kept"},
      {"lower case is no marker", "progmem\nPROG MEM\nPROGMEM\nx\n", "x"},
      {"marker inside a word or comment", "// xPROGMEMy\nx\n", "x"},
      {"second marker line is copied", "PROGMEM\n\"PROGMEM\";\n", "PROGMEM"},
      {"lines before the marker never copied", "\"a\";\nb\nPROGMEM\nc\n", "c"},
      {"quotes and semicolons only", "PROGMEM\n\"\";;\n\n\"x\"\n", "x"},
      {"blanks and tabs are copied", "PROGMEM\n \t\"a b\"\t \n", " \ta b\t "},
      {"backslash before a quote", "PROGMEM\n\"a\\\"b\"\n", "a\\b"},
      {"punctuation outside quotes", "PROGMEM\n\"a\",}\n", "a,}"},
      {"high bytes one for one", "PROGMEM\n\"\xc3\xa9\xff\"\n", "\xc3\xa9\xff"},
      {"zero byte is copied", "PROGMEM\n\"a\0b\"\n"s, "a\0b"s},
      {"crlf and lf give the same text", "PROGMEM\r\n\"a\"\r\n\"b\"\r\n", "ab"},
      {"cr inside a line is copied", "PROGMEM\na\rb\n", "a\rb"},
      {"ctrl z ends the source",
       "PROGMEM\na\x1a"
       "b\n",
       "a"},
      {"marker after ctrl z is not seen",
       "x\nPROGMEM\nok\x1a"
       "PROGMEM\nno\n",
       "ok"},
  };
  for (const Case& c : cases) {
    for (size_t buffer : {size_t{16}, size_t{17}, LineReader::DEFAULT_BUFFER_SIZE}) {
      EXPECT_EQ(extract(c.source, buffer), c.text) << c.name << " (buffer " << buffer << ")";
    }
  }
}

TEST_F(SongExtractionTest, MarkerFoundWhereverTheBufferSplitsIt) {
  for (size_t before = 0; before < 40; ++before) {
    std::string source = std::string(before, '.') + "PROGMEM =\n\"tune\";\n";
    EXPECT_EQ(extract(source, 16), "tune") << before;
  }
}

TEST_F(SongExtractionTest, LongLinesAnywhere) {
  std::string long_comment(200000, 'c');
  std::string long_melody(70000, 'm');
  EXPECT_EQ(extract(long_comment + "\nPROGMEM " + long_comment + "\n\"" + long_melody + "\";\n"),
            long_melody);
}

TEST_F(SongExtractionTest, OlderLongerScratchFileLeavesNothingBehind) {
  fs_.create(SCRATCH_PATH, std::string(5000, 'o'));
  EXPECT_EQ(extract("PROGMEM\nnew\n"), "new");
}

TEST_F(SongExtractionTest, NoMarkerGivesAnEmptyText) {
  fs_.create(SCRATCH_PATH, "old");
  EXPECT_EQ(extract("no marker here\n\"x\";\n", LineReader::DEFAULT_BUFFER_SIZE,
                    ExtractionOutcome::NoMarker),
            "");
  EXPECT_EQ(extract("", LineReader::DEFAULT_BUFFER_SIZE, ExtractionOutcome::NoMarker), "");
}

TEST_F(SongExtractionTest, UnopenedSourceGivesAnEmptyTextAndItsReason) {
  LineReader reader(fs_, "data/missing.h");
  EXPECT_EQ(extract_from(reader), ExtractionOutcome::SourceNotOpen);
  EXPECT_EQ(problem_.message(), "data/missing.h: cannot open: No such file or directory");
  EXPECT_EQ(scratch_.text_size(), 0u);
}

TEST_F(SongExtractionTest, ReadFailureGivesAnEmptyText) {
  fs_.create("song.h", "PROGMEM\n" + std::string(100, 'x') + "\n");
  fs_.read_errors_["song.h"] = {50, EIO};
  LineReader reader(fs_, "song.h", 16);
  EXPECT_EQ(extract_from(reader), ExtractionOutcome::SourceUnreadable);
  EXPECT_EQ(problem_.message(), "song.h: cannot read: Input/output error");
  EXPECT_EQ(scratch_.text_size(), 0u);
}

TEST_F(SongExtractionTest, ScratchFileFailuresNameTmpTxt) {
  fs_.create("song.h", "PROGMEM\n" + std::string(20000, 'x') + "\n");
  {
    fs_.write_limits_[SCRATCH_PATH] = {100, ENOSPC};
    LineReader reader(fs_, "song.h");
    EXPECT_EQ(extract_from(reader), ExtractionOutcome::ScratchFailed);
    EXPECT_EQ(problem_.message(), "tmp.txt: cannot write: No space left on device");
  }
  {
    fs_.replace_errors_[SCRATCH_PATH] = EISDIR;
    ScratchFile fresh(fs_, SCRATCH_PATH, MAX_TEXT_SIZE);
    LineReader reader(fs_, "song.h");
    EXPECT_EQ(extract_song(reader, fresh, &problem_), ExtractionOutcome::ScratchFailed);
    EXPECT_EQ(problem_.message(), "tmp.txt: cannot create: Is a directory");
  }
}

}  // namespace
}  // namespace songpack
