#include "extract/initializer_kind.h"

#include <gtest/gtest.h>

namespace songpack {
namespace {

using Kind = InitializerKind::Kind;

// The kind of a declaration from PROGMEM on, fed whole and split at every place.
void expect_kind(const std::string& declaration, Kind expected) {
  for (size_t split = 0; split <= declaration.size(); ++split) {
    InitializerKind kind;
    kind.feed(declaration.substr(0, split));
    kind.feed(declaration.substr(split));
    EXPECT_EQ(kind.kind(), expected) << declaration << ", split at " << split;
  }
}

TEST(InitializerKindTest, TheFirstElementTellsTheKind) {
  const std::pair<std::string, Kind> cases[] = {
      {"PROGMEM = \"t:d=4:c\";", Kind::String},
      {"PROGMEM =\n  \"t:d=4:\"\n  \"c\";", Kind::String},
      {"PROGMEM = /* the tune */ \"t\";", Kind::String},
      {"PROGMEM = {\"a\", \"b\"};", Kind::Strings},
      {"PROGMEM = { L\"a\" };", Kind::Strings},
      {"PROGMEM = {262, 294};", Kind::Numbers},
      {"PROGMEM = {\n  -4, 8 };", Kind::Numbers},
      {"PROGMEM = { // notes\n  0x3c };", Kind::Numbers},
      {"PROGMEM = {{1, 2}, {3, 4}};", Kind::Numbers},
      {"PROGMEM = {'a', 'b'};", Kind::Numbers},
      {"PROGMEM = {B0101, B1010};", Kind::Numbers},
      {"PROGMEM = {NOTE_C4, NOTE_D4};", Kind::Numbers},
      {"PROGMEM = {intro, outro};", Kind::Names},
      {"PROGMEM = {song_1};", Kind::Names},
      {"PROGMEM;", Kind::Unknown},
      {"PROGMEM = NULL;", Kind::Unknown},
      {"PROGMEM = {(const char*)a};", Kind::Unknown},
  };
  for (const auto& [declaration, kind] : cases) expect_kind(declaration, kind);
}

}  // namespace
}  // namespace songpack
