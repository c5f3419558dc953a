// Says when a song's lines are indented: every line of the song's statement that adds to its
// text begins with blanks or tabs, as C code indents a string spread over lines. The
// marker-line rule keeps those blanks, so the text holds them at its start and at every join
// of its lines, and many players stop at the first blank.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "extract/source_warning.h"

namespace songpack {

/// Blanks and tabs in words: "a blank", "2 tabs", "3 blanks and tabs".
std::string blanks_in_words(std::string_view blanks);

class IndentationReview {
 public:
  /// A run of song line `line` (from 1), as the extraction copies it; `ends_line` on the
  /// line's last run. The lines after the song's statement are not given.
  void piece(uint64_t line, std::string_view bytes, bool ends_line);
  /// The warning, when every line that adds to the text is indented and the text holds more
  /// than blanks.
  std::optional<SourceWarning> warning() const;

 private:
  void end_line();

  // The current line.
  bool past_indentation_ = false;  // a byte other than a blank or tab has been seen
  std::string indentation_;        // its first blanks and tabs, as far as kept
  bool adds_ = false;              // it adds a byte to the text
  bool quoted_ = false;            // its first byte after the indentation is a double quote

  // The song's lines so far.
  uint64_t first_line_ = 0;  // the first line that adds to the text
  std::string first_indentation_;
  uint64_t lines_adding_ = 0;
  bool all_indented_ = true;
  bool all_quoted_ = true;
  bool has_content_ = false;  // a byte other than a blank, a tab, a quote or a semicolon
};

}  // namespace songpack
