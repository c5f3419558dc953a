#include "check/group_checks.h"

#include <gtest/gtest.h>

#include "check/library_checks.h"
#include "library/library_file.h"

namespace songpack {
namespace {

// A library of (list line, text) songs, each in the next slot.
std::string library_of(const std::vector<std::pair<std::string, std::string>>& songs) {
  SongDirectory directory;
  std::string data;
  for (const auto& [line, text] : songs) {
    directory.add_song(line, text.size());
    data += text + '\0';
  }
  return directory.encode() + data;
}

std::vector<std::string> notes_of(const std::string& bytes) {
  const LibraryBytes library{bytes, bytes.size()};
  LibraryCheck check = check_library(library);
  check_songs(library, {}, &check);
  std::vector<std::string> notes;
  for (const Diagnostic& note : check_notes(check)) notes.push_back(format_diagnostic(note));
  return notes;
}

TEST(GroupChecksTest, AGroupWhoseVoicesDoNotFitTogetherIsNoted) {
  const std::string melody = "duet:d=4,o=5,b=100:c,e,g,2c";  // 3 s
  const std::string bass = "duet:d=2,o=4,b=100:c,c";         // 2.4 s
  const std::string bass_at_125 = "duet:d=2,o=4,b=125:c,c,c";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> songs;
    std::vector<std::string> notes;
  } cases[] = {
      {"in step",
       {{"a.h", melody}, {"duet.1.h", melody}, {"duet.2.h", "duet:d=2,o=4,b=100:c,2c."}},
       {}},
      {"lengths",
       {{"duet.1.h", melody}, {"duet.2.h", bass}},
       {"note: slot 0: group duet: its voices differ in length: voice 1 3.000 s, voice 2 2.400 s, "
        "so they do not end together"}},
      {"tempos and lengths",
       {{"duet.1.h", melody}, {"duet.2.h", bass_at_125}},
       {"note: slot 0: group duet: its voices differ in tempo: voice 1 b=100, voice 2 b=125, so "
        "they may not keep in step",
        "note: slot 0: group duet: its voices differ in length: voice 1 3.000 s, voice 2 2.880 s, "
        "so they do not end together"}},
      {"a voice missing",
       {{"duet.1.h", melody}, {"duet.3.h", melody}},
       {"note: slot 0: group duet: its voices are 1, 3: a group's voices are numbered 1 to N, "
        "each once"}},
      {"a voice twice",
       {{"duet.1.h", melody}, {"duet.2.h", melody}, {"duet.2.c", melody}},
       {"note: slot 0: group duet: its voices are 1, 2, 2: a group's voices are numbered 1 to N, "
        "each once"}},
      {"out of order",
       {{"duet.2.h", melody}, {"x.h", melody}, {"duet.1.h", melody}},
       {"note: slot 0: group duet: its voices 1 to 2 stand in slots 2, 0: list them in order, "
        "on consecutive lines"}},
      {"a voice the notation refuses is left out of the comparison",
       {{"duet.1.h", melody}, {"duet.2.h", "duet:x"}, {"duet.3.h", melody}},
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(notes_of(library_of(c.songs)), c.notes) << c.what;
}

}  // namespace
}  // namespace songpack
