#include "extract/marker_context.h"

#include <algorithm>
#include <cstring>

#include "scan/byte_search.h"
#include "scan/marker_scan.h"
#include "scan/source_scan.h"

namespace songpack {
namespace {

using Found = MarkerSearch::Found;

// How far the lexer is fed at a time, to the last line break in it, where the lines that
// must be lexed come this close to each other.
constexpr size_t LEXING_STRETCH = 4096;
// How far the lexer is fed past what a scan of a literal stopped at: enough for an escape or
// the literal's end, little enough that a long literal is mostly scanned, not lexed.
constexpr size_t LITERAL_STEP = 256;

// The lexer's blanks: at a line start they keep it a line start.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

struct MarkerContext::Window {
  const char* data;
  size_t limit;
  size_t size;
  std::string_view marker;
  char end;
};

size_t MarkerContext::search(const char* data, size_t limit, size_t size, std::string_view marker,
                             char end, Found* found) {
  const Window w{data, limit, size, marker, end};
  *found = Found::Nothing;
  size_t at = 0;
  while (at < limit && *found == Found::Nothing) {
    switch (mode_) {
      case Mode::Lines:
        at = in_lines(w, at, found);
        break;
      case Mode::Lexing:
        at = lexing(w, at, found);
        break;
      case Mode::BlockComment:
        at = in_block_comment(w, at, found);
        break;
      case Mode::RestOfLine:
        at = in_rest_of_line(w, at, found);
        break;
      case Mode::LineComment:
        at = in_line_comment(w, at, found);
        break;
      case Mode::Literal:
        at = in_literal(w, at, found);
        break;
    }
  }
  before_[0] = byte_before(w, at, 2);
  before_[1] = byte_before(w, at, 1);
  return at;
}

char MarkerContext::byte_before(const Window& w, size_t at, size_t back) const {
  return at >= back ? w.data[at - back] : before_[2 - (back - at)];
}

size_t MarkerContext::in_lines(const Window& w, size_t at, Found* found) {
  ScanResult scan =
      scan_source(ScanMode::Lines, w.data + at, w.limit - at, w.size - at, w.marker, w.end);
  const size_t stop = at + scan.at;
  if (scan.stop == ScanStop::EndByte) {
    *found = Found::EndByte;
    return stop;
  }
  size_t line_begin = at;
  if (scan.lines > 0) {
    line_begin = static_cast<size_t>(find_last(w.data + at, w.data + stop, '\n') - w.data) + 1;
  }
  lines_line_ += scan.lines;
  if (scan.stop == ScanStop::Limit && line_begin == stop) return stop;  // ends at a line start
  // The line of what was found, or the line the chunk ends in, is lexed from its start.
  lex_from_line_start(w, line_begin, stop);
  if (stop - at < LEXING_STRETCH && scan.stop != ScanStop::Limit) lexing_reach_ = LEXING_STRETCH;
  if (scan.stop == ScanStop::Marker) {
    marker_at();
    *found = Found::Marker;
  } else if (scan.stop == ScanStop::Limit) {
    choose_mode_inside_line(w.data[stop - 1]);
  }
  return stop;
}

size_t MarkerContext::lexing(const Window& w, size_t at, Found* found) {
  // The lexer takes whole lines: the line of what brought it here or, where lines that
  // must be lexed follow each other closely, a stretch of lines, to take them in few calls.
  // After a scan of a literal it takes a few bytes, to the last line break in them if any.
  const char* from = w.data + at;
  const size_t room = w.limit - at;
  const size_t reach = std::min(room, lexing_reach_);
  const size_t cap = std::min(room, lexing_cap_);
  lexing_reach_ = lexing_cap_ = 0;
  const char* lf = nullptr;
  if (cap > 0) {
    lf = find_last(from, from + cap, '\n');
  } else {
    lf = reach > 0 ? find_last(from, from + reach, '\n') : nullptr;
    if (lf == nullptr) lf = static_cast<const char*>(std::memchr(from + reach, '\n', room - reach));
  }
  const size_t feed_end = lf != nullptr ? static_cast<size_t>(lf - w.data) + 1
                          : cap > 0     ? at + cap
                                        : w.limit;
  // A marker before the last line's end lies in the stretch whole; one that starts before
  // the end of what is fed may reach past it.
  bool end_byte = false;
  const size_t searched =
      lf != nullptr ? feed_end : std::min(w.size, feed_end + w.marker.size() - 1);
  const size_t stop = at + find_marker_or_byte(from, searched - at, w.marker, w.end, &end_byte);
  if (stop < feed_end) {
    if (end_byte) {
      *found = Found::EndByte;
    } else {
      feed(w, at, stop);
      marker_at();
      *found = Found::Marker;
    }
    return stop;
  }
  feed(w, at, feed_end);
  if (lf != nullptr) {
    choose_mode_after_line(w, feed_end - 1);
  } else {
    choose_mode_inside_line(w.data[feed_end - 1]);
  }
  return feed_end;
}

size_t MarkerContext::in_block_comment(const Window& w, size_t at, Found* found) {
  ScanResult scan =
      scan_source(ScanMode::BlockComment, w.data + at, w.limit - at, w.size - at, w.marker, w.end);
  unfed_lines_ += scan.lines;
  const size_t stop = at + scan.at;
  switch (scan.stop) {
    case ScanStop::Marker:
      marker_at();
      *found = Found::Marker;
      break;
    case ScanStop::EndByte:
      *found = Found::EndByte;
      break;
    case ScanStop::CommentClose:
      // The lexer, still inside the comment, sees it close.
      mode_ = Mode::Lexing;
      break;
    default:
      break;
  }
  return stop;
}

size_t MarkerContext::in_rest_of_line(const Window& w, size_t at, Found* found) {
  ScanResult scan =
      scan_source(ScanMode::RestOfLine, w.data + at, w.limit - at, w.size - at, w.marker, w.end);
  const size_t stop = at + scan.at;
  switch (scan.stop) {
    case ScanStop::Marker:
      marker_at();
      *found = Found::Marker;
      return stop;
    case ScanStop::EndByte:
      *found = Found::EndByte;
      return stop;
    case ScanStop::LineBreak:
      // Nothing before it joins the next line to this one, so the next begins afresh.
      mode_ = Mode::Lines;
      lines_line_ = lexer_.line() + unfed_lines_ + 1;
      return stop + 1;
    case ScanStop::CodeByte:
      mode_ = Mode::Lexing;
      return stop;
    default:
      return stop;
  }
}

size_t MarkerContext::in_line_comment(const Window& w, size_t at, Found* found) {
  ScanResult scan =
      scan_source(ScanMode::LineComment, w.data + at, w.limit - at, w.size - at, w.marker, w.end);
  unfed_lines_ += scan.lines;
  const size_t stop = at + scan.at;
  switch (scan.stop) {
    case ScanStop::Marker:
      marker_at();
      *found = Found::Marker;
      return stop;
    case ScanStop::EndByte:
      *found = Found::EndByte;
      return stop;
    case ScanStop::LineBreak: {
      // The scan cannot see a backslash before its first bytes, which may join this line to
      // the next, the comment going on there.
      const char last = byte_before(w, stop, 1);
      if (last == '\\' || (last == '\r' && byte_before(w, stop, 2) == '\\')) {
        ++unfed_lines_;
        return stop + 1;
      }
      // The comment, and any preprocessor line it stands on, end here: the next line begins
      // afresh.
      mode_ = Mode::Lines;
      lines_line_ = lexer_.line() + unfed_lines_ + 1;
      return stop + 1;
    }
    default:
      return stop;
  }
}

size_t MarkerContext::in_literal(const Window& w, size_t at, Found* found) {
  const ScanMode mode =
      lexer_.context() == CLexer::Context::String ? ScanMode::String : ScanMode::Character;
  ScanResult scan = scan_source(mode, w.data + at, w.limit - at, w.size - at, w.marker, w.end);
  const size_t stop = at + scan.at;
  // The lexer, fed again later, may meet a line join that it tells by the two bytes before
  // the line break: the last two passed over are fed to it, which change nothing else in a
  // literal, and before them it was fed.
  const size_t passed_tail = stop - std::min<size_t>(2, stop - at);
  switch (scan.stop) {
    case ScanStop::Marker:
      marker_at();
      *found = Found::Marker;
      return stop;
    case ScanStop::EndByte:
      *found = Found::EndByte;
      return stop;
    case ScanStop::Limit:
      feed(w, passed_tail, stop);
      return stop;
    default:
      // The quote, a backslash or a line break: the lexer takes over from the bytes before.
      mode_ = Mode::Lexing;
      lexing_cap_ = LITERAL_STEP;
      return passed_tail;
  }
}

void MarkerContext::lex_from_line_start(const Window& w, size_t line_begin, size_t to) {
  lexer_.restart_at_line_start(lines_line_);
  unfed_lines_ = 0;
  mode_ = Mode::Lexing;
  feed(w, line_begin, to);
}

void MarkerContext::feed(const Window& w, size_t from, size_t to) {
  if (to > from) lexer_.feed(std::string_view(w.data + from, to - from));
}

void MarkerContext::choose_mode_inside_line(char last_fed) {
  switch (lexer_.context()) {
    case CLexer::Context::BlockComment:
      // Unless a star waits for its slash, only "*/" can end the comment.
      if (last_fed != '*') mode_ = Mode::BlockComment;
      return;
    case CLexer::Context::LineComment:
      mode_ = Mode::LineComment;
      return;
    case CLexer::Context::String:
    case CLexer::Context::Character:
      if (lexer_.settled()) mode_ = Mode::Literal;  // no escape in progress
      return;
    case CLexer::Context::Code:
      // Code that is past its line start, with no slash, backslash or literal in progress:
      // bytes other than the ones RestOfLine stops at leave the lexer as it is.
      if (lexer_.settled() && !is_blank(last_fed) && last_fed != '/' && last_fed != '\\') {
        mode_ = Mode::RestOfLine;
      }
      return;
  }
}

void MarkerContext::choose_mode_after_line(const Window& w, size_t lf) {
  switch (lexer_.context()) {
    case CLexer::Context::BlockComment:
      mode_ = Mode::BlockComment;  // the LF took any star's wait with it
      return;
    case CLexer::Context::LineComment:
      mode_ = Mode::LineComment;  // a backslash joined the LF: the comment goes on
      return;
    case CLexer::Context::String:
    case CLexer::Context::Character:
      if (lexer_.settled()) mode_ = Mode::Literal;  // joined inside the literal
      return;
    case CLexer::Context::Code: {
      const char last = byte_before(w, lf, 1);
      const bool joined = last == '\\' || (last == '\r' && byte_before(w, lf, 2) == '\\');
      if (!joined) {
        mode_ = Mode::Lines;
        lines_line_ = lexer_.line() + unfed_lines_;
      }
      return;
    }
  }
}

void MarkerContext::marker_at() {
  line_ = lexer_.line() + unfed_lines_;
  context_ = lexer_.context();
  in_directive_ = lexer_.in_directive();
}

}  // namespace songpack
