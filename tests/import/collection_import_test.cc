// The import on ring tone collections written as public ones are (collection_fixtures.py, run
// by /usr/bin/python3): how many songs come in, by which repairs, which are refused and why,
// and how far the portable form moves the notes' starts. Prints the figures the README gives.
#include <dirent.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "import/portable_check.h"
#include "import/ring_tone_collection.h"
#include "import/song_import.h"
#include "notation/rtttl.h"

namespace songpack {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

class CollectionImportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/songpack-collections-XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder_ = new std::string(pattern);
    std::string command = std::string(PYTHON) + " " + COLLECTION_SCRIPT + " " + *folder_;
    status_ = std::system(command.c_str());
  }

  static void TearDownTestSuite() {
    if (!folder_) return;
    nftw(
        folder_->c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 8,
        FTW_DEPTH | FTW_PHYS);
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(folder_, nullptr) << "no temporary folder";
    ASSERT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0)
        << COLLECTION_SCRIPT << " failed with status " << status_;
  }

  // The files of a collection: the file itself, or a folder's files in name order.
  std::vector<std::string> files_of(const std::string& name) {
    const std::string path = *folder_ + "/" + name;
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return {path};
    std::vector<std::string> files;
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') files.push_back(path + "/" + entry->d_name);
      }
      closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  static std::string* folder_;
  static int status_;
};

std::string* CollectionImportTest::folder_ = nullptr;
int CollectionImportTest::status_ = -1;

// How far the portable form moves the starts from where the song as written has them.
double start_error_ms(const std::string& as_written, const std::string& portable) {
  RtttlParse a = parse_rtttl(as_written), b = parse_rtttl(portable);
  if (!a.ok || !b.ok) return 0;
  double most = 0;
  for (size_t i = 0; i < a.song.notes.size() && i < b.song.notes.size(); ++i) {
    most = std::max(most, std::fabs(static_cast<double>(a.song.notes[i].start_us) -
                                    static_cast<double>(b.song.notes[i].start_us)) /
                              1000);
  }
  return most;
}

TEST_F(CollectionImportTest, SongsComeInRepairedEachRepairTold) {
  std::map<std::string, std::pair<size_t, size_t>> expected;  // songs, unsure
  std::istringstream lines(read_file(*folder_ + "/expected.txt"));
  for (std::string name; lines >> name;) lines >> expected[name].first >> expected[name].second;
  ASSERT_EQ(expected.size(), 4u);
  size_t all_songs = 0, all_in = 0;
  std::map<std::string, size_t> by_rule;  // songs each rule repaired, in all collections
  std::printf("%-18s %6s %6s %9s %8s %22s\n", "collection", "songs", "in", "repaired", "refused",
              "start error most/mean");
  for (const auto& [name, counts] : expected) {
    size_t songs = 0, in = 0, repaired = 0, refused = 0;
    double most = 0, sum = 0;
    for (const std::string& file : files_of(name)) {
      const std::string bytes = read_file(file);
      SourceImport portable = import_source(file, bytes);
      ImportOptions as_is_options;
      as_is_options.form = TextForm::AsWritten;
      SourceImport as_is = import_source(file, bytes, as_is_options);
      ASSERT_EQ(portable.songs.size(), as_is.songs.size()) << file;
      std::map<size_t, std::set<std::string>> rules;  // by line
      for (const Diagnostic& message : portable.messages) {
        if (message.severity == Severity::Error) {
          ++refused;
          EXPECT_GT(message.line, 0u) << format_diagnostic(message);
          EXPECT_GT(message.column, 0u) << format_diagnostic(message);
        }
        if (!message.rule.empty()) rules[message.line].insert(message.rule);
      }
      Collection written = read_collection(file, bytes);
      songs += written.songs.size();
      for (size_t i = 0; i < portable.songs.size(); ++i) {
        const ImportedSong& song = portable.songs[i];
        ++in;
        // What the import writes passes the checks, and what the parser refused as written
        // was told.
        ASSERT_TRUE(parse_rtttl(song.text).ok) << song.text;
        EXPECT_TRUE(check_portable(song.text).notes.empty()) << song.text;
        std::set<std::string> told;
        for (const auto& [line, names] : rules) {
          if (line >= song.line &&
              (i + 1 == portable.songs.size() || line < portable.songs[i + 1].line)) {
            told.insert(names.begin(), names.end());
          }
        }
        const CollectionLine* source = nullptr;
        for (const CollectionLine& line : written.songs) {
          if (line.line == song.line) source = &line;
        }
        ASSERT_NE(source, nullptr);
        if (!parse_rtttl(source->text).ok) {
          EXPECT_FALSE(told.empty()) << source->text;
        }
        if (!told.empty()) ++repaired;
        for (const std::string& rule : told) ++by_rule[rule];
        double error = start_error_ms(as_is.songs[i].text, song.text);
        most = std::max(most, error);
        sum += error;
      }
    }
    EXPECT_EQ(songs, counts.first) << name;
    EXPECT_EQ(refused, counts.second) << name;
    EXPECT_EQ(in + refused, songs) << name;
    std::printf("%-18s %6zu %6zu %9zu %8zu %12.0f / %5.0f ms\n", name.c_str(), songs, in, repaired,
                refused, most, in ? sum / in : 0);
    all_songs += songs;
    all_in += in;
  }
  std::printf("in all: %zu of %zu songs in (%.2f%%); songs repaired by each rule:\n", all_in,
              all_songs, 100.0 * all_in / all_songs);
  for (const auto& [rule, count] : by_rule) std::printf("  %-20s %5zu\n", rule.c_str(), count);
  EXPECT_GE(static_cast<double>(all_in) / all_songs, 0.995);
}

}  // namespace
}  // namespace songpack
