// Finds a song's marker in the text before it and tells where it stands in the C around it:
// on which line, and whether in code, a comment or a string, or on a preprocessor line. The
// answer is what lexing every byte before the marker would give, but only what can change it
// is lexed. The text is read in one scan a chunk (scan/source_scan.h), which finds the marker
// and the end-of-file byte too, in one of six ways:
//   - Lines: lines that begin afresh in code. Nothing in such a line carries over to the
//     next but a backslash (which may join it to the next) or "/*" (which may open a block
//     comment), so their line breaks are only counted, and the lexer starts anew at the
//     line of a backslash, a "/*" or the marker, or the line a chunk ends in;
//   - Lexing: every byte goes to the lexer, a line at a time, until a line ends where the
//     next begins afresh;
//   - BlockComment: inside a block comment only "*/" matters; line breaks are counted;
//   - RestOfLine: the rest of a line of code that nothing but a line break or one of
//     \ / " ' # can change, as after the start of a long line has been lexed;
//   - LineComment: the rest of a "//" comment, which a line break ends unless a backslash
//     joins it to the next line: the line after it begins afresh;
//   - Literal: the rest of a string literal or character constant, up to its quote, a
//     backslash or a line break, from which the lexer takes over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "csource/c_lexer.h"
#include "io/line_reader.h"

namespace songpack {

class MarkerContext {
 public:
  /// As MarkerSearch::search, over the bytes of one source in file order.
  size_t search(const char* data, size_t limit, size_t size, std::string_view marker, char end,
                MarkerSearch::Found* found);

  /// Where the marker stands; meaningful once search() found it.
  uint64_t line() const { return line_; }
  CLexer::Context context() const { return context_; }
  bool in_directive() const { return in_directive_; }

 private:
  enum class Mode { Lines, Lexing, BlockComment, RestOfLine, LineComment, Literal };
  struct Window;

  size_t in_lines(const Window& w, size_t at, MarkerSearch::Found* found);
  size_t lexing(const Window& w, size_t at, MarkerSearch::Found* found);
  size_t in_block_comment(const Window& w, size_t at, MarkerSearch::Found* found);
  size_t in_rest_of_line(const Window& w, size_t at, MarkerSearch::Found* found);
  size_t in_line_comment(const Window& w, size_t at, MarkerSearch::Found* found);
  size_t in_literal(const Window& w, size_t at, MarkerSearch::Found* found);
  /// Starts the lexer anew at the line that begins at `line_begin`.
  void lex_from_line_start(const Window& w, size_t line_begin, size_t to);
  void feed(const Window& w, size_t from, size_t to);
  /// After a feed that ended inside a line: how the rest of it can be read.
  void choose_mode_inside_line(char last_fed);
  /// After a feed that ended with an LF at `lf`.
  void choose_mode_after_line(const Window& w, size_t lf);
  char byte_before(const Window& w, size_t at, size_t back) const;
  void marker_at();

  Mode mode_ = Mode::Lines;
  CLexer lexer_;
  // The line a Lines scan is at; in the other ways, the lexer's line plus the line breaks
  // that it was not fed.
  uint64_t lines_line_ = 1;
  uint64_t unfed_lines_ = 0;
  // How far the next lexing may reach for a stretch of lines; 0: to its line's end.
  size_t lexing_reach_ = 0;
  // How far the next lexing reaches at most, ending inside a line where it has no line
  // break; 0: no such bound.
  size_t lexing_cap_ = 0;
  // The last two bytes passed over before the current data, for a line join across chunks.
  char before_[2] = {'\n', '\n'};

  uint64_t line_ = 0;
  CLexer::Context context_ = CLexer::Context::Code;
  bool in_directive_ = false;
};

}  // namespace songpack
