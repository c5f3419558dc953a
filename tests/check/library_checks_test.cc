#include "check/library_checks.h"

#include <gtest/gtest.h>

#include "library/library_file.h"
#include "library/library_format.h"

namespace songpack {
namespace {

// A library of `texts`, each in the next slot.
std::string library_of(const std::vector<std::string>& texts) {
  SongDirectory directory;
  std::string data;
  for (const std::string& text : texts) {
    directory.add_song("s" + std::to_string(data.size()) + ".h", text.size());
    data += text + '\0';
  }
  return directory.encode() + data;
}

struct Checked {
  std::vector<std::string> findings;
  std::vector<std::string> notes;
  std::string verdict;
  std::vector<std::optional<size_t>> slots;
};

Checked check(const std::string& bytes, const CheckOptions& options) {
  const LibraryBytes library{bytes, bytes.size()};
  LibraryCheck result = check_library(library);
  check_songs(library, options, &result);
  Checked checked;
  for (const Diagnostic& finding : check_findings("lib.dat", result)) {
    checked.findings.push_back(format_diagnostic(finding));
    checked.slots.push_back(finding.slot);
  }
  for (const Diagnostic& note : check_notes(result)) {
    checked.notes.push_back(format_diagnostic(note));
    checked.slots.push_back(note.slot);
  }
  checked.verdict = check_verdict("lib.dat", result, options.strict).message();
  return checked;
}

TEST(LibraryChecksTest, TheNotationAndThePortableFormAreCheckedWhenAsked) {
  const std::string bytes = library_of({"a:d=4,o=5,b=125:c", "b:d=4,o=5,b=125:x", "c:d=4:c, e"});
  const Checked plain = check(bytes, {});
  EXPECT_TRUE(plain.findings.empty());
  EXPECT_EQ(plain.verdict, "");

  CheckOptions notation;
  notation.notation = true;
  const Checked checked = check(bytes, notation);
  ASSERT_EQ(checked.findings.size(), 1u);
  EXPECT_EQ(checked.findings[0].rfind("lib.dat: slot 1: ", 0), 0u) << checked.findings[0];
  ASSERT_EQ(checked.notes.size(), 1u);
  EXPECT_EQ(checked.notes[0].rfind("note: slot 2: blanks in the notation", 0), 0u)
      << checked.notes[0];
  EXPECT_EQ(checked.slots, (std::vector<std::optional<size_t>>{1, 2}));
  EXPECT_EQ(checked.verdict, "lib.dat: 1 rule broken");

  notation.strict = true;
  EXPECT_EQ(check(bytes, notation).verdict,
            "lib.dat: 1 rule broken, and 1 note, which --strict counts as broken");
}

TEST(LibraryChecksTest, ThePortableNotesNameTheirRule) {
  CheckOptions portable;
  portable.notation = portable.portable = true;
  const Checked checked = check(library_of({"odd:d=4,o=5,b=123:c"}), portable);
  ASSERT_EQ(checked.notes.size(), 1u);
  EXPECT_EQ(checked.notes[0],
            "note: slot 0: byte 12: b=123 is no classic tempo (the nearest is 125) "
            "[tempo-not-classic]");
  EXPECT_EQ(checked.verdict, "");
}

}  // namespace
}  // namespace songpack
