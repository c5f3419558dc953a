#include "csource/macro_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csource/if_expression.h"

namespace songpack {
namespace {

// The tokens an #if line expands to, each followed by a blank, with unknown ones marked:
// "?NAME" for a name, "NAME(...)" for a call; or the error.
std::string expansion(const MacroTable& table, const std::string& condition,
                      MacroTable::Unmentioned unmentioned = MacroTable::Unmentioned::AreZero) {
  std::vector<PpToken> expanded;
  std::string error;
  if (!table.expand_condition(pp_tokens(condition), unmentioned, &expanded, &error)) {
    return "error: " + error;
  }
  std::string text;
  for (const PpToken& token : expanded) {
    if (token.kind == PpToken::Kind::UnknownName) text += "?";
    text += token.text;
    if (token.kind == PpToken::Kind::UnknownCall) text += "(...)";
    text += " ";
  }
  return text;
}

MacroTable table_of(const std::vector<std::string>& definitions) {
  MacroTable table;
  for (const std::string& definition : definitions) {
    std::string error;
    EXPECT_TRUE(table.define(pp_tokens(definition), &error)) << definition << ": " << error;
  }
  return table;
}

TEST(MacroTableTest, ExpandsObjectLikeMacros) {
  struct Case {
    const char* name;
    std::vector<std::string> definitions;
    const char* condition;
    const char* expanded;
  } cases[] = {
      {"a value", {"X 2"}, "X + 1", "2 + 1 "},
      {"a chain", {"A B", "B C", "C 7"}, "A", "7 "},
      {"not inside its own expansion", {"X X + 1"}, "X", "X + 1 "},
      {"nor in a cycle", {"A B", "B A"}, "A", "A "},
      {"again after its expansion", {"X Y + Y", "Y 1"}, "X X", "1 + 1 1 + 1 "},
      {"empty", {"E"}, "E 1 E", "1 "},
      {"defined NAME", {"X"}, "defined X defined Y", "1 0 "},
      {"defined ( NAME )", {"X"}, "defined ( X ) + defined(Y)", "1 + 0 "},
      {"the operand of defined is not expanded", {"X Y"}, "defined X", "1 "},
      {"defined from an expansion", {"D defined(X)", "X"}, "D", "1 "},
      {"a function-like macro called", {"F(a) a"}, "F(1) + 2", "F(...) + 2 "},
      {"called across a blank", {"F(a) a"}, "F (1)", "F(...) "},
      {"named without a call", {"F(a) a"}, "F + 1", "F + 1 "},
      {"called after an expansion", {"G F", "F(a) a"}, "G(1)", "F(...) "},
      {"a compiler's test", {}, "__has_include(<a.h>)", "__has_include(...) "},
      {"a space before the parenthesis defines an object", {"O (1)"}, "O", "( 1 ) "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expansion(table_of(c.definitions), c.condition), c.expanded) << c.name;
  }
}

TEST(MacroTableTest, NamesNeverMentionedCanBeUnknown) {
  MacroTable table = table_of({"X 1", "F(a) a"});
  std::string error;
  ASSERT_TRUE(table.undefine(pp_tokens("U"), &error));
  const auto unknown = MacroTable::Unmentioned::AreUnknown;
  EXPECT_EQ(expansion(table, "X + U + N", unknown), "1 + U + ?N ");
  EXPECT_EQ(expansion(table, "defined X + defined U + defined N", unknown), "1 + 0 + ?N ");
  EXPECT_EQ(expansion(table, "N(1) + F(2) + F", unknown), "N(...) + F(...) + F ");
}

TEST(MacroTableTest, RefusesExpansionsThatExplode) {
  std::vector<std::string> doubling;  // A is B B, B is C C, and so on
  for (char name = 'A'; name < 'Z'; ++name) {
    std::string next(1, static_cast<char>(name + 1));
    doubling.push_back(std::string(1, name) + " " + next + " " + next);
  }
  MacroTable table = table_of(doubling);
  const std::string limit = std::to_string(MacroTable::MAX_EXPANDED_TOKENS);
  EXPECT_EQ(expansion(table, "A"), "error: the macros of this #if expand to more than " + limit +
                                       " tokens, the most one #if condition may hold");
  // A condition that long as written, with no macro in it, is told as such.
  std::string long_line = "1";
  for (size_t i = 0; i < MacroTable::MAX_EXPANDED_TOKENS / 2; ++i) long_line += " + 1";
  EXPECT_EQ(expansion(table, long_line),
            "error: this #if holds " + std::to_string(MacroTable::MAX_EXPANDED_TOKENS + 1) +
                " tokens, more than " + limit + " tokens, the most one #if condition may hold");
}

TEST(MacroTableTest, DefinitionErrors) {
  struct Case {
    const char* definition;
    const char* error;
  } cases[] = {
      {"", "no macro name given in #define"},
      {"3 x", "macro names must be identifiers, not \"3\""},
      {"defined 1", "\"defined\" cannot be used as a macro name"},
      {"F(a, b", "missing ')' in the parameter list of F"},
  };
  for (const Case& c : cases) {
    MacroTable table;
    std::string error;
    EXPECT_FALSE(table.define(pp_tokens(c.definition), &error)) << c.definition;
    EXPECT_EQ(error, c.error) << c.definition;
  }
}

TEST(MacroTableTest, CommandLineOptions) {
  struct Case {
    char flag;
    const char* argument;
    const char* definition;  // or the error
  } cases[] = {
      {'D', "NAME", "NAME 1"},
      {'D', "NAME=2", "NAME 2"},
      {'D', "NAME=", "NAME "},
      {'D', "NAME=a=b", "NAME a=b"},
      {'D', "F(x)=x+1", "F(x) x+1"},
      {'D', "F(x)", "F(x) 1"},
      {'U', "NAME", "NAME"},
      {'D', "", "-D : macro names must be identifiers"},
      {'D', "1X=2", "-D 1X=2: macro names must be identifiers"},
      {'D', "A-B", "-D A-B: macro names must be identifiers"},
      {'U', "NAME=1", "-U NAME=1: macro names must be identifiers"},
  };
  for (const Case& c : cases) {
    MacroOption option;
    std::string error;
    bool parsed = parse_macro_option(c.flag, c.argument, &option, &error);
    EXPECT_EQ(parsed ? option.definition : error, c.definition) << c.flag << c.argument;
    if (parsed) {
      EXPECT_EQ(option.action,
                c.flag == 'D' ? MacroOption::Action::Define : MacroOption::Action::Undefine);
    }
  }
}

// As on gcc's command line, the later of -D and -U of one name wins.
TEST(MacroTableTest, LaterOptionsWin) {
  struct Case {
    std::vector<std::string> options;
    MacroTable::State state;
    const char* value;
  } cases[] = {
      {{"-DX", "-UX"}, MacroTable::State::Undefined, "X "},
      {{"-UX", "-DX"}, MacroTable::State::Defined, "1 "},
      {{"-DX=2", "-DX=3"}, MacroTable::State::Defined, "3 "},
      {{"-DX", "-UX", "-DX=4"}, MacroTable::State::Defined, "4 "},
  };
  for (const Case& c : cases) {
    MacroTable table;
    for (const std::string& text : c.options) {
      MacroOption option;
      std::string error;
      ASSERT_TRUE(parse_macro_option(text[1], text.substr(2), &option, &error));
      ASSERT_TRUE(table.apply(option, &error));
    }
    EXPECT_EQ(table.state("X"), c.state) << c.options.back();
    EXPECT_EQ(expansion(table, "X"), c.value) << c.options.back();
  }
}

}  // namespace
}  // namespace songpack
