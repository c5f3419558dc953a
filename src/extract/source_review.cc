#include "extract/source_review.h"

#include <algorithm>
#include <optional>

#include "extract/song_marker.h"
#include "io/status.h"
#include "scan/byte_search.h"

namespace songpack {
namespace {

constexpr char DOUBLE_QUOTE = '"';
constexpr char SEMICOLON = ';';

// Blanks, as line joins leave them: they carry no song.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

const char* first_not_blank(const char* p, const char* end) {
  while (p < end && is_blank(*p)) ++p;
  return p;
}

// The first bytes from `p` on, for a message that shows what they are ("#endif").
std::string opening_words(const char* p, const char* end) {
  constexpr size_t SHOWN = 24;
  std::string_view words(p, std::min(static_cast<size_t>(end - p), SHOWN));
  while (!words.empty() && is_blank(words.back())) words.remove_suffix(1);
  return printable(words) + (static_cast<size_t>(end - p) > SHOWN ? "..." : "");
}

}  // namespace

size_t SourceReview::search(const char* data, size_t limit, size_t size, std::string_view marker,
                            char end, Found* found) {
  size_t at = before_marker_.search(data, limit, size, marker, end, found);
  if (*found == Found::Marker) marker_found();
  return at;
}

void SourceReview::marker_found() {
  stage_ = Stage::MarkerLine;
  marker_line_ = before_marker_.line();
  marker_context_ = before_marker_.context();
  marker_in_directive_ = before_marker_.in_directive();
  line_ = marker_line_;
}

void SourceReview::marker_line(std::string_view bytes) {
  // What is left runs to the line's LF, which ends it.
  initializer_.feed(bytes);
  bool ends = !bytes.empty() && bytes.back() == '\n';
  if (ends) bytes.remove_suffix(1);
  marker_line_lexer_.feed(bytes);
  if (ends) {
    marker_line_lexer_.finish();
    stage_ = Stage::Song;
    ++line_;
  }
}

void SourceReview::punctuator(char c) {
  if (c == SEMICOLON) statement_ends_on_marker_line_ = true;
}

void SourceReview::look_for_marker(std::string_view bytes) {
  if (line_has_marker_) return;
  std::string joined = marker_carry_;
  joined.append(bytes.substr(0, std::min(bytes.size(), SONG_MARKER.size() - 1)));
  if (joined.find(SONG_MARKER) != std::string::npos ||
      bytes.find(SONG_MARKER) != std::string_view::npos) {
    line_has_marker_ = true;
    return;
  }
  // Keep the last bytes of the line so far for a marker that the next run completes.
  const size_t keep = SONG_MARKER.size() - 1;
  if (bytes.size() >= keep) {
    marker_carry_.assign(bytes.substr(bytes.size() - keep));
  } else {
    marker_carry_.append(bytes);
    if (marker_carry_.size() > keep) marker_carry_.erase(0, marker_carry_.size() - keep);
  }
}

// Follows the song's statement to its end: the first semicolon outside double quotes.
void SourceReview::statement_bytes(std::string_view bytes) {
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end && statement_end_line_ == 0) {
    if (escaped_) {
      escaped_ = false;
      ++p;
      continue;
    }
    p = in_quotes_ ? find_any_of(p, end, DOUBLE_QUOTE, '\\', DOUBLE_QUOTE, '\\')
                   : find_any_of(p, end, DOUBLE_QUOTE, SEMICOLON, DOUBLE_QUOTE, SEMICOLON);
    if (p == end) break;
    char c = *p++;
    if (c == DOUBLE_QUOTE) {
      in_quotes_ = !in_quotes_;
    } else if (c == '\\') {
      escaped_ = true;
    } else {
      statement_end_line_ = line_;
    }
  }
  if (statement_end_line_ != 0 && first_line_after_song_ == 0 && first_not_blank(p, end) < end) {
    first_line_after_song_ = line_;
    after_song_ = opening_words(first_not_blank(p, end), end);
  }
}

void SourceReview::song_piece(std::string_view bytes, bool ends_line) {
  if (stage_ != Stage::Song) return;
  if (!initializer_.decided()) {
    initializer_.feed(bytes);
    if (ends_line) initializer_.feed("\n");
  }
  if (text_empty_) {
    text_empty_ = std::all_of(bytes.begin(), bytes.end(),
                              [](char c) { return c == DOUBLE_QUOTE || c == SEMICOLON; });
  }
  if (!text_has_content_) {
    text_has_content_ = std::any_of(bytes.begin(), bytes.end(), [](char c) {
      return !is_blank(c) && c != DOUBLE_QUOTE && c != SEMICOLON;
    });
  }
  look_for_marker(bytes);
  if (statement_end_line_ == 0 || statement_end_line_ == line_) {
    indentation_.piece(line_, bytes, ends_line);
  }
  statement_bytes(bytes);
  if (ends_line) end_song_line();
}

void SourceReview::end_song_line() {
  if (line_has_marker_) {
    ++marker_lines_;
    if (second_marker_line_ == 0) second_marker_line_ = line_;
  }
  line_has_marker_ = false;
  marker_carry_.clear();
  in_quotes_ = escaped_ = false;
  ++line_;
}

std::vector<SourceWarning> SourceReview::finish() {
  std::vector<SourceWarning> warnings;
  if (stage_ == Stage::BeforeMarker) return warnings;  // no marker: reported as an error
  const bool in_code = marker_context_ == CLexer::Context::Code && !marker_in_directive_;
  if (!in_code) {
    const char* where = marker_in_directive_ ? "on a preprocessor line"
                        : marker_context_ == CLexer::Context::String ||
                                marker_context_ == CLexer::Context::Character
                            ? "in a quoted string"
                            : "in a comment";
    warnings.push_back({marker_line_,
                        std::string("PROGMEM stands ") + where +
                            ", so this line is probably not the song's "
                            "declaration; everything after it is packed as "
                            "the song",
                        "marker-outside-code"});
  }
  const InitializerKind::Kind kind = in_code ? initializer_.kind() : InitializerKind::Kind::Unknown;
  if (quote_after_marker_ && marker_context_ == CLexer::Context::Code) {
    warnings.push_back({marker_line_,
                        "the line holding PROGMEM also holds quoted text, which is not packed; "
                        "put the quoted text on the lines after the line holding PROGMEM, or "
                        "pack with " +
                            std::string(C_STRINGS_HINT),
                        "quotes-on-marker-line"});
  } else if (kind == InitializerKind::Kind::Numbers) {
    warnings.push_back({marker_line_, number_table_warning(), "number-table"});
  } else if (kind == InitializerKind::Kind::Names) {
    warnings.push_back({marker_line_, pointer_table_warning(), "pointer-table"});
  } else if (in_code && statement_ends_on_marker_line_) {
    warnings.push_back({marker_line_,
                        "the statement holding PROGMEM ends on its own line, so it declares no "
                        "song; everything after it is packed as the song",
                        "statement-ends-on-marker-line"});
  }
  if (!text_has_content_) {
    warnings.push_back({marker_line_,
                        std::string("the song text ") +
                            (text_empty_ ? "is empty" : "holds nothing but blanks") +
                            "; put the song as quoted text on the lines after "
                            "the line holding PROGMEM",
                        "empty-text"});
  }
  // Blanks in what is not meant as a song's text say nothing more.
  const bool song_declared = in_code && !quote_after_marker_ && !statement_ends_on_marker_line_ &&
                             kind != InitializerKind::Kind::Numbers &&
                             kind != InitializerKind::Kind::Names;
  if (song_declared && text_has_content_) {
    if (std::optional<SourceWarning> indented = indentation_.warning()) {
      warnings.push_back(std::move(*indented));
    }
  }
  if (first_line_after_song_ != 0) {
    warnings.push_back({first_line_after_song_,
                        "the source goes on after the song, whose statement ends on line " +
                            std::to_string(statement_end_line_) + "; everything after it, from " +
                            after_song_ + " on, is packed into its text too" +
                            (kind == InitializerKind::Kind::Numbers
                                 ? std::string()
                                 : "; end the file with the song's statement, or pack with " +
                                       std::string(C_STRINGS_HINT)),
                        "source-after-song"});
  }
  if (marker_lines_ > 1) {
    warnings.push_back({second_marker_line_,
                        std::to_string(marker_lines_) +
                            " lines hold PROGMEM; the later declarations are packed into the "
                            "first song's text, so keep one song per file" +
                            (kind == InitializerKind::Kind::Numbers
                                 ? std::string()
                                 : ", or pack with " + std::string(C_STRINGS_HINT)),
                        "several-markers"});
  }
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const SourceWarning& a, const SourceWarning& b) { return a.line < b.line; });
  return warnings;
}

}  // namespace songpack
