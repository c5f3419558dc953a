#include "diagnostics/diagnostic.h"

#include <gtest/gtest.h>

namespace songpack {
namespace {

TEST(DiagnosticTest, PrintsInTheCompilersFormWithThePiecesThatAreThere) {
  const struct {
    Diagnostic diagnostic;
    const char* printed;
  } cases[] = {
      {{Severity::Error, "data/a.h", 0, 0, "cannot open: No such file"},
       "data/a.h: cannot open: No such file"},
      {{Severity::Warning, "data/a.h", 3, 0, "text after the song"},
       "data/a.h:3: warning: text after the song"},
      {{Severity::Warning, "tones.txt", 3, 11, "a comma too many"},
       "tones.txt:3:11: warning: a comma too many"},
      // A column without a line is no place.
      {{Severity::Note, "tones.txt", 0, 11, "3 songs"}, "tones.txt: note: 3 songs"},
      {{Severity::Note, "", 0, 0, "slot 2: blanks"}, "note: slot 2: blanks"},
      {{Severity::Warning, "", 0, 0, "1 of 2 songs may not be what you meant"},
       "warning: 1 of 2 songs may not be what you meant"},
      // A file name cannot drive the terminal.
      {{Severity::Error, "a\x1b[2Jb.h", 1, 0, "gone"}, "a\\x1B[2Jb.h:1: gone"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_diagnostic(c.diagnostic), c.printed);
}

TEST(DiagnosticTest, AnErrorAmongOthersIsFound) {
  std::vector<Diagnostic> said = {{Severity::Note, "", 0, 0, "a"},
                                  {Severity::Warning, "", 0, 0, "b"}};
  EXPECT_FALSE(has_error(said));
  said.push_back({Severity::Error, "", 0, 0, "c"});
  EXPECT_TRUE(has_error(said));
}

}  // namespace
}  // namespace songpack
