// Looks at a song source while its song is extracted and says where the text that will be
// packed is probably not the song that was meant: the quoted text stands on the marker line,
// the text is empty, the song's lines are indented, the source goes on after the song's
// statement, the marker stands in a comment or on a preprocessor line, or several lines hold
// the marker. It never changes what is packed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csource/c_lexer.h"
#include "extract/indentation_review.h"
#include "extract/initializer_kind.h"
#include "extract/marker_context.h"
#include "extract/source_warning.h"
#include "io/line_reader.h"

namespace songpack {

class SourceReview : public MarkerSearch, private CTokenSink {
 public:
  // The bytes before the song: the marker is found as they are looked at.
  size_t search(const char* data, size_t limit, size_t size, std::string_view marker, char end,
                Found* found) override;
  void marker_line(std::string_view bytes) override;
  /// A run of a line after the marker line, as the extraction copies it; `ends_line` on the
  /// line's last run.
  void song_piece(std::string_view bytes, bool ends_line);
  /// The warnings, in line order. Call once, after the extraction.
  std::vector<SourceWarning> finish();

 private:
  enum class Stage { BeforeMarker, MarkerLine, Song };

  void marker_found();
  // The tokens of the marker line, from the marker on.
  void identifier(std::string_view, bool) override {}
  void punctuator(char c) override;
  void other() override {}
  void string_begin() override { quote_after_marker_ = true; }
  void string_bytes(std::string_view) override {}
  void string_end() override {}
  void statement_bytes(std::string_view bytes);
  void look_for_marker(std::string_view bytes);
  void end_song_line();

  Stage stage_ = Stage::BeforeMarker;
  MarkerContext before_marker_;

  // What the marker line showed.
  uint64_t marker_line_ = 0;
  CLexer::Context marker_context_ = CLexer::Context::Code;
  bool marker_in_directive_ = false;
  CLexer marker_line_lexer_{this};
  bool quote_after_marker_ = false;
  bool statement_ends_on_marker_line_ = false;
  InitializerKind initializer_;  // of the declaration holding the marker

  // Quotes on the current line, which begins outside them.
  bool in_quotes_ = false;
  bool escaped_ = false;

  // The song's lines.
  uint64_t line_ = 0;
  bool text_has_content_ = false;
  bool text_empty_ = true;
  uint64_t statement_end_line_ = 0;  // 0 while the statement goes on
  uint64_t first_line_after_song_ = 0;
  std::string after_song_;         // how what follows the song starts
  IndentationReview indentation_;  // of the song's statement
  uint64_t marker_lines_ = 1;
  uint64_t second_marker_line_ = 0;
  bool line_has_marker_ = false;
  std::string marker_carry_;  // the end of the line's previous run, for a split marker
};

}  // namespace songpack
