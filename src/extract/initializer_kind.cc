#include "extract/initializer_kind.h"

#include <algorithm>

namespace songpack {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool starts_name(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool in_name(char c) { return starts_name(c) || (c >= '0' && c <= '9'); }

}  // namespace

std::string number_table_warning() {
  return "PROGMEM stands on a table of numbers or a bitmap: what follows it is not text, yet it "
         "is packed as the song; list only sources that hold songs";
}

std::string pointer_table_warning() {
  return std::string(
             "PROGMEM stands on a table of pointers, which holds no text of its own, "
             "yet what follows it is packed as the song; pack with ") +
         C_STRINGS_HINT;
}

void InitializerKind::feed(std::string_view bytes) {
  for (char c : bytes) {
    if (stage_ == Stage::Decided) return;
    take(c);
  }
}

void InitializerKind::take(char c) {
  if (line_comment_) {
    line_comment_ = c != '\n';
    return;
  }
  if (block_comment_) {
    block_comment_ = !(star_ && c == '/');
    star_ = c == '*';
    return;
  }
  if (slash_) {
    slash_ = false;
    if (c == '/' || c == '*') {
      (c == '/' ? line_comment_ : block_comment_) = true;
      return;
    }
    if (stage_ != Stage::BeforeEquals) return decide(Kind::Unknown);
  }
  if (stage_ == Stage::InName) {
    if (in_name(c)) {
      name_ += c;
      return;
    }
    if (c == '"' && (name_ == "L" || name_ == "u" || name_ == "U" || name_ == "u8")) {
      return decide(Kind::Strings);  // a wide or UTF string
    }
    // Names in capitals are the constants of tables (NOTE_C4, B01010101); others point.
    bool constant =
        std::none_of(name_.begin(), name_.end(), [](char n) { return n >= 'a' && n <= 'z'; });
    return decide(constant ? Kind::Numbers : Kind::Names);
  }
  if (c == '/') {
    slash_ = true;
    return;
  }
  switch (stage_) {
    case Stage::BeforeEquals:
      if (c == '=') stage_ = Stage::AfterEquals;
      if (c == ';' || c == '"') decide(Kind::Unknown);
      return;
    case Stage::AfterEquals:
      if (is_blank(c)) return;
      if (c == '{') {
        stage_ = Stage::InBraces;
        return;
      }
      return decide(c == '"' ? Kind::String : Kind::Unknown);
    case Stage::InBraces:
      if (is_blank(c) || c == '{') return;
      if (c == '"') return decide(Kind::Strings);
      if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == '\'') {
        return decide(Kind::Numbers);
      }
      if (starts_name(c)) {
        name_ = c;
        stage_ = Stage::InName;
        return;
      }
      return decide(Kind::Unknown);
    default:
      return;
  }
}

}  // namespace songpack
