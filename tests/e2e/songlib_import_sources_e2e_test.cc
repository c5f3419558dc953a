// End-to-end: the built `songlib import` on the songs people have, in temporary folders:
// ring tone collections written as public ones are (import/collection_fixtures.py) and ABC
// tunes (import/abc), each imported into libraries of at most 90 songs, packed by songpack,
// and held to `songlib check --rtttl --portable --strict`, which nothing import writes fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/e2e_support.h"

namespace songpack {
namespace {

namespace fs = std::filesystem;

constexpr size_t SONGS_A_LIBRARY = 90;

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

class ImportSourcesTest : public ::testing::Test {
 protected:
  RunResult songlib(const std::string& dir, const std::vector<std::string>& args) {
    return run_tool(SONGLIB_BINARY, dir, {args, nullptr, ""});
  }

  // Imports `files` (in `dir_`) into a library of its own, packs it and checks it.
  void import_pack_check(const std::string& library, const std::vector<std::string>& files,
                         const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"import", "-o", library + "/data"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), files.begin(), files.end());
    RunResult imported = songlib(dir_.path(), args);
    // A song no reading makes sure of is refused (status 1) and told; the rest are in.
    ASSERT_TRUE(imported.exit_status == 0 || imported.exit_status == 1) << imported.err;
    ASSERT_TRUE(contains(imported.err, "added;")) << imported.err;
    RunResult packed = run_tool(SONGPACK_BINARY, dir_ / library);
    ASSERT_EQ(packed.exit_status, 0) << packed.out << packed.err;
    RunResult check = songlib(dir_ / library, {"check", "--rtttl", "--portable", "--strict"});
    EXPECT_EQ(check.exit_status, 0) << library << ":\n" << check.out << check.err;
    ++libraries_;
  }

  TempDir dir_;
  size_t libraries_ = 0;
};

// The songs of a collection file, each as its lines: blocks between blank lines where the
// file has them, else one a line.
std::vector<std::string> songs_of(const std::string& text) {
  std::vector<std::string> songs;
  std::istringstream lines(text);
  std::string song;
  bool blocks = text.find("\n\n") != std::string::npos;
  for (std::string line; std::getline(lines, line);) {
    if (!blocks) {
      if (!line.empty() && line[0] != '#') songs.push_back(line + "\n");
      continue;
    }
    if (line.empty()) {
      if (!song.empty()) songs.push_back(song);
      song.clear();
    } else if (line[0] != '#') {  // a block of comments alone is no song
      song += line + "\n";
    }
  }
  if (!song.empty()) songs.push_back(song);
  return songs;
}

TEST_F(ImportSourcesTest, CollectionsWrittenAsPublicOnesPassTheCheck) {
  RunResult made = run_tool(PYTHON, dir_.path(), {{COLLECTION_SCRIPT, "."}, nullptr, ""});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  size_t songs = 0;
  // Text collections in files of 90 songs.
  for (const char* name : {"phone_archive.txt", "sketch_tunes.txt", "wrapped.txt"}) {
    std::vector<std::string> all = songs_of(dir_.read(name));
    for (size_t start = 0; start < all.size(); start += SONGS_A_LIBRARY) {
      std::string part;
      for (size_t i = start; i < all.size() && i < start + SONGS_A_LIBRARY; ++i) part += all[i];
      const std::string file = std::string(name) + "." + std::to_string(start) + ".txt";
      dir_.write(file, part);
      import_pack_check("lib" + std::to_string(libraries_), {file});
      songs += std::min(SONGS_A_LIBRARY, all.size() - start);
    }
  }
  // The forum's folder, 90 files an import.
  std::vector<std::string> tones;
  for (const auto& entry : fs::directory_iterator(dir_ / "forum")) {
    tones.push_back("forum/" + entry.path().filename().string());
  }
  std::sort(tones.begin(), tones.end());
  for (size_t start = 0; start < tones.size(); start += SONGS_A_LIBRARY) {
    std::vector<std::string> part(tones.begin() + start,
                                  tones.begin() + std::min(tones.size(), start + SONGS_A_LIBRARY));
    import_pack_check("lib" + std::to_string(libraries_), part);
    songs += part.size();
  }
  EXPECT_EQ(songs, 2429u);
  std::printf("%zu songs in %zu libraries, each passing check --rtttl --portable --strict\n", songs,
              libraries_);
}

TEST_F(ImportSourcesTest, AbcTunesPassTheCheckAndTellTheirVoice) {
  for (const char* name : {"session.abc", "voices.abc", "forms.abc"}) {
    const std::string bytes = [&] {
      std::ifstream file(std::string(ABC_FIXTURES) + "/" + name, std::ios::binary);
      std::stringstream out;
      out << file.rdbuf();
      return out.str();
    }();
    dir_.write(name, bytes);
  }
  import_pack_check("tunes", {"session.abc", "voices.abc", "forms.abc"});
  RunResult listed = songlib(dir_ / "tunes", {"list"});
  EXPECT_TRUE(contains(listed.out, "evening_hy")) << listed.out;
  // The alto, asked for by its voice's id.
  RunResult alto =
      songlib(dir_.path(), {"import", "--dry-run", "--voice", "A", "-o", "alto", "voices.abc"});
  EXPECT_EQ(alto.exit_status, 1) << alto.err;  // tunes 2 and 3 have no voice A
  EXPECT_TRUE(contains(alto.err, "songlib: voices.abc:4: note: took voice A \"Alto\": 14 notes"))
      << alto.err;
  EXPECT_TRUE(contains(alto.err,
                       "songlib: voices.abc:23: tune 2 has no voice A: its voices are "
                       "1, 2"))
      << alto.err;
}

}  // namespace
}  // namespace songpack
