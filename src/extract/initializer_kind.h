// What the declaration holding PROGMEM initialises its array with, as far as its first
// element: a string, or braces around strings, numbers (a table of notes, a bitmap) or
// names (a table of pointers to strings declared before). The review of a song source says
// so, since only a string is text; the rest of the source is never looked at.
#pragma once

#include <string>
#include <string_view>

namespace songpack {

/// Where the review points a header written the way C code holds songs.
constexpr const char* C_STRINGS_HINT =
    "songlib pack --c-strings, which reads such headers as a compiler does";

/// The review's words for PROGMEM on a table of numbers, and on a table of pointers.
std::string number_table_warning();
std::string pointer_table_warning();

class InitializerKind {
 public:
  enum class Kind {
    Unknown,  // no initialiser, or one of another shape
    String,   // = "..."
    Strings,  // = { "...", ... }
    Numbers,  // = { 262, 0x3C, 'a', B0101, NOTE_C4, ... }: numbers and names in capitals
    Names,    // = { intro, outro }: pointers to what other declarations hold
  };

  /// The next bytes of the declaration, from PROGMEM on, in order; line breaks included.
  void feed(std::string_view bytes);
  /// What the bytes so far show.
  Kind kind() const { return kind_; }
  bool decided() const { return stage_ == Stage::Decided; }

 private:
  enum class Stage { BeforeEquals, AfterEquals, InBraces, InName, Decided };
  void take(char c);
  void decide(Kind kind) {
    kind_ = kind;
    stage_ = Stage::Decided;
  }

  Stage stage_ = Stage::BeforeEquals;
  Kind kind_ = Kind::Unknown;
  // Comments are passed over: '/' seen, inside // or /* */, '*' seen inside /* */.
  bool slash_ = false;
  bool line_comment_ = false;
  bool block_comment_ = false;
  bool star_ = false;
  std::string name_;  // the first element while it is a name
};

}  // namespace songpack
