// The page's engine against the built tools: on the same folder, what the page packs, says,
// checks, writes as a header and renders is what songpack and songlib do.
#include "web/web_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/e2e_support.h"
#include "web/page_json.h"
#include "web/song_intake.h"

namespace songpack {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Every file below `folder`, with its path from there, as a browser hands a picked folder.
std::vector<IncomingFile> picked_folder(const std::string& folder, const std::string& as) {
  std::vector<IncomingFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files.push_back({as + "/" + fs::relative(entry.path(), folder).generic_string(), bytes.str()});
  }
  return files;
}

void add_texts(const std::vector<PageMessage>& messages, std::vector<std::string>* lines) {
  for (const PageMessage& message : messages) lines->push_back(shown_text(message));
}

// Everything the page says about a run, as one list: songpack's messages, slot by slot.
std::vector<std::string> all_build_messages(const SessionState& state) {
  std::vector<std::string> all;
  add_texts(state.build_messages, &all);
  for (const SlotState& slot : state.slots) add_texts(slot.build_messages, &all);
  std::sort(all.begin(), all.end());
  return all;
}

std::vector<std::string> all_check_lines(const SessionState& state) {
  std::vector<std::string> all;
  add_texts(state.check_messages, &all);
  for (const SlotState& slot : state.slots) add_texts(slot.check_messages, &all);
  std::sort(all.begin(), all.end());
  return all;
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

class WebSessionTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The folder's data/ picked in the page, and the tools run in a copy of the folder.
  void SetUp() override {
    const std::string folder = GetParam();
    copy_tree(folder + "/data", dir_ / "data");
    take_in(session_.workspace(), picked_folder(folder + "/data", "data"), IntakeKind::Folder);
    session_.refresh();
    songpack_ = run_tool(SONGPACK_BINARY, dir_.path());
  }

  RunResult songlib(const std::vector<std::string>& args) {
    RunOptions options;
    options.args = args;
    return run_tool(SONGLIB_BINARY, dir_.path(), options);
  }

  TempDir dir_;
  WebSession session_;
  RunResult songpack_;
};

TEST_P(WebSessionTest, PacksTheLibrarySongpackWrites) {
  ASSERT_EQ(songpack_.exit_status, session_.state().build_status) << songpack_.err;
  ASSERT_TRUE(session_.state().library.has_value());
  EXPECT_EQ(*session_.state().library, dir_.read("songlib.dat"));
}

TEST_P(WebSessionTest, SaysWhatSongpackSaysEachBesideItsSlot) {
  EXPECT_EQ(all_build_messages(session_.state()), sorted(lines_of(songpack_.err)));
  for (const SlotState& slot : session_.state().slots) {
    for (const PageMessage& message : slot.build_messages) {
      const std::string shown = shown_text(message);
      ASSERT_TRUE(message.diagnostic) << shown;
      EXPECT_EQ(message.diagnostic->slot, slot.slot) << shown;
      EXPECT_TRUE(shown.find("songpack: " + slot.source_path + ":") == 0 ||
                  shown.find("songpack: data/!flist: line " + std::to_string(slot.slot + 1)) == 0)
          << "slot " << slot.slot << ": " << shown;
    }
  }
}

TEST_P(WebSessionTest, ChecksAsSonglibCheckDoes) {
  RunResult check = songlib({"check", "--rtttl", "--portable"});
  EXPECT_EQ(session_.state().check_status, check.exit_status);
  EXPECT_EQ(all_check_lines(session_.state()), sorted(lines_of(check.out + check.err)));
}

TEST_P(WebSessionTest, WritesTheHeaderAndRendersAsSonglibDoes) {
  std::string header, problem;
  ASSERT_TRUE(session_.c_header(&header, &problem)) << problem;
  EXPECT_EQ(header, songlib({"header", "--progmem"}).out);
  for (const SlotState& slot : session_.state().slots) {
    std::string wav;
    const bool rendered = session_.render(slot.slot, &wav, &problem);
    RunResult render = songlib({"render", std::to_string(slot.slot), "-o", "song.wav"});
    EXPECT_EQ(rendered, render.exit_status == 0) << "slot " << slot.slot;
    if (rendered) {
      EXPECT_EQ(wav, dir_.read("song.wav")) << "slot " << slot.slot;
    } else {
      EXPECT_EQ(problem + "\n", render.err) << "slot " << slot.slot;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, WebSessionTest,
                         ::testing::Values(EXAMPLES_DIR "/classics", STYLES_DIR,
                                           EXAMPLES_DIR "/voices"));

}  // namespace
}  // namespace songpack
