// A song's C header in the style of the project's examples, which the packer reads back to
// the same text (song_extraction.h):
//
//   // Minuet: imported from minuet.mid, track 2 "Flute", channel 1
//   #include <avr/pgmspace.h>
//
//   const char minuet[] PROGMEM =
//   "minuet:d=4,o=5,b=125:"
//   "d,8g4,8a4,8b4,8c,d,g4,g4";
//
// The name and settings on one quoted line, the notes on lines of at most HEADER_LINE_SIZE
// bytes broken after commas, unindented, the last ending in `";`. The packer takes every
// line after the PROGMEM line with the quotes and semicolons dropped, so nothing but those
// lines follows it, and the comment above never says PROGMEM. The comment, too, is cut to
// HEADER_LINE_SIZE bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace songpack {

constexpr size_t HEADER_LINE_SIZE = 76;

/// The first byte of `text` that a header cannot carry so that the packer and a C compiler
/// both read it back as it is: a double quote, a semicolon, a backslash, a control byte other than
/// a tab, or the "??" that starts a trigraph. Nothing when every byte can stand.
std::optional<size_t> header_unsafe_byte(std::string_view text);

/// `text` with its name (what stands before the first ':') changed where it holds what the
/// packer and songlib check take for C code in a song: "PROGMEM" becomes "Progmem", "//" and
/// "/*" become "/", braces become parentheses, "#include", "#define" and "#endif" lose their
/// '#', "const " becomes "Const ". Never longer; `text` itself when nothing is changed or it
/// has no ':'.
std::string name_without_code(std::string_view text);

/// The header for the song `text` under the array name `identifier`; `origin` says where
/// the song came from. REQUIRES: !header_unsafe_byte(text); identifier is a C identifier.
std::string song_header(std::string_view text, std::string_view identifier,
                        std::string_view origin);

}  // namespace songpack
