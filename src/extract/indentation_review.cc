#include "extract/indentation_review.h"

#include <algorithm>

#include "extract/initializer_kind.h"

namespace songpack {
namespace {

constexpr char DOUBLE_QUOTE = '"';
constexpr char SEMICOLON = ';';
// Enough of a line's indentation to say it in words.
constexpr size_t KEPT_INDENTATION = 64;

bool is_indentation(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string blanks_in_words(std::string_view blanks) {
  const size_t tabs = static_cast<size_t>(std::count(blanks.begin(), blanks.end(), '\t'));
  const size_t others = blanks.size() - tabs;
  const std::string kind = tabs == 0 ? "blank" : others == 0 ? "tab" : "blanks and tabs";
  if (blanks.size() == 1) return "a " + kind;
  return std::to_string(blanks.size()) + " " + (tabs == 0 || others == 0 ? kind + "s" : kind);
}

void IndentationReview::piece(uint64_t line, std::string_view bytes, bool ends_line) {
  for (char c : bytes) {
    // The rest of a line tells nothing more once these are known.
    if (past_indentation_ && adds_ && has_content_) break;
    const bool dropped = c == DOUBLE_QUOTE || c == SEMICOLON;
    if (!dropped && !adds_) {
      adds_ = true;
      if (first_line_ == 0) first_line_ = line;
    }
    if (!dropped && !is_indentation(c)) has_content_ = true;
    if (past_indentation_) continue;
    if (is_indentation(c)) {
      if (indentation_.size() < KEPT_INDENTATION) indentation_ += c;
      continue;
    }
    past_indentation_ = true;
    quoted_ = c == DOUBLE_QUOTE;
  }
  if (ends_line) end_line();
}

void IndentationReview::end_line() {
  if (adds_) {
    if (lines_adding_ == 0) first_indentation_ = indentation_;
    ++lines_adding_;
    all_indented_ = all_indented_ && !indentation_.empty();
    // A line of blanks alone stands between the quoted ones.
    all_quoted_ = all_quoted_ && (quoted_ || !past_indentation_);
  }
  past_indentation_ = adds_ = quoted_ = false;
  indentation_.clear();
}

std::optional<SourceWarning> IndentationReview::warning() const {
  if (lines_adding_ == 0 || !all_indented_ || !has_content_) return std::nullopt;
  const bool one = lines_adding_ == 1;
  std::string message = one ? "the song's line is indented, so its text starts with " +
                                  blanks_in_words(first_indentation_)
                            : "the song's " + std::to_string(lines_adding_) +
                                  " lines are indented, so its text starts with " +
                                  blanks_in_words(first_indentation_) +
                                  " and has blanks again wherever two of its lines join";
  message += ", and some players stop at the first blank; write the ";
  message += one ? "line" : "lines";
  message += " without indentation";
  // Quoted lines are C strings, which the reading of C takes without the blanks around them.
  if (all_quoted_) message += std::string(", or pack with ") + C_STRINGS_HINT;
  return SourceWarning(first_line_, message, "indented-lines");
}

}  // namespace songpack
