#include "csource/conditional_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "csource/reading_support.h"

namespace songpack {
namespace {

struct Reading {
  std::string live;  // the code lines compiled, joined by blanks
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
};

// Reads a source whose preprocessor lines start with '#' and whose other lines are code.
Reading read(const std::string& source, const std::vector<std::string>& options = {}) {
  ConditionalReader reader(macro_options(options));
  Reading reading;
  std::istringstream lines(source);
  std::string line;
  for (uint64_t number = 1; std::getline(lines, line); ++number) {
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (line[first] == '#') {
      reader.directive(line, number);
    } else if (reader.live()) {
      reading.live += (reading.live.empty() ? "" : " ") + line.substr(first);
    }
  }
  reader.finish();
  reading.warnings = message_lines(reader.warnings());
  reading.errors = message_lines(reader.errors());
  return reading;
}

using Lines = std::vector<std::string>;

TEST(ConditionalReaderTest, Groups) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> options;
    const char* live;
  } cases[] = {
      {"if and else", "#if 1\na\n#else\nb\n#endif\nc", {}, "a c"},
      {"the first branch that holds",
       "#if 0\na\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif",
       {},
       "b"},
      {"else after nothing held", "#if 0\na\n#elif 0\nb\n#else\nc\n#endif", {}, "c"},
      {"nested in a skipped group", "#if 0\n#if 1\na\n#endif\nb\n#else\nc\n#endif", {}, "c"},
      {"nested in a live group", "#if 1\n#if 0\na\n#else\nb\n#endif\nc\n#endif", {}, "b c"},
      {"a skipped group's conditions are not evaluated",
       "#if 0\n#if 1/0\n#elif 1/0\n#endif\n#endif\nx",
       {},
       "x"},
      {"nor an #elif after a branch taken", "#if 1\na\n#elif 1/0\nb\n#endif", {}, "a"},
      {"ifdef and ifndef", "#define X\n#ifdef X\na\n#endif\n#ifndef X\nb\n#endif", {}, "a"},
      {"undef", "#define X\n#undef X\n#ifdef X\na\n#else\nb\n#endif", {}, "b"},
      {"elifdef and elifndef", "#if 0\n#elifdef X\na\n#elifndef X\nb\n#endif", {}, "b"},
      {"a skipped #define", "#if 0\n#define X 1\n#endif\n#if X\na\n#endif", {}, ""},
      {"macros in conditions", "#define A 2\n#define B (A * 3)\n#if B == 6\na\n#endif", {}, "a"},
      {"a -D option", "#if X == 2\na\n#endif", {"-DX=2"}, "a"},
      {"-D NAME is 1", "#if X == 1\na\n#endif", {"-DX"}, "a"},
      {"the later option wins", "#ifdef X\na\n#endif", {"-DX", "-UX"}, ""},
      {"the source's #define after the options",
       "#define X 3\n#if X == 3\na\n#endif",
       {"-DX=2"},
       "a"},
      {"the source's #undef after the options", "#undef X\n#ifdef X\na\n#endif", {"-DX"}, ""},
      {"blanks and comments around the #", "  #  if 0\na\n# /* x */ else\nb\n#endif // x", {}, "b"},
      {"the null directive and line markers", "#\n# 12 \"a.h\"\na", {}, "a"},
  };
  for (const Case& c : cases) {
    Reading reading = read(c.source, c.options);
    EXPECT_EQ(reading.live, c.live) << c.name;
    EXPECT_EQ(reading.errors, Lines{}) << c.name;
    EXPECT_EQ(reading.warnings, Lines{}) << c.name;
  }
}

TEST(ConditionalReaderTest, Errors) {
  struct Case {
    std::string source;
    const char* live;
    Lines errors;
  } cases[] = {
      {"#endif\na", "a", {"1: #endif without #if"}},
      {"#else\na", "a", {"1: #else without #if"}},
      {"#elif 1\na", "a", {"1: #elif without #if"}},
      {"#if 1\n#else\n#else\n#endif",
       "",
       {"3: #else after #else (on line 2) of the #if on line 1"}},
      {"#if 0\n#else\n#elif 0\na\n#endif",
       "a",
       {"3: #elif after #else (on line 2) of the #if on line 1"}},
      {"#if 0\n#ifdef X\n#else\n#else\n#endif\n#endif",
       "",
       {"4: #else after #else (on line 3) of the #ifdef on line 2"}},
      {"#if 1\n#ifndef X\n#ifndef Y\na",
       "a",
       {"1: #if without #endif", "2: #ifndef without #endif", "3: #ifndef without #endif"}},
      {"#if 1/0\na\n#else\nb\n#endif", "b", {"1: #if: division by zero"}},
      {"#if 0\n#elif (1\na\n#endif", "", {"2: #elif: missing ')' in expression"}},
      {"#if\na\n#endif", "", {"1: #if: no expression"}},
      {"#if defined(\na\n#endif", "", {"1: #if: operator \"defined\" requires an identifier"}},
      {"#ifdef\na\n#endif", "", {"1: #ifdef: no macro name given"}},
      {"#ifndef 3\na\n#endif", "", {"1: #ifndef: macro names must be identifiers, not \"3\""}},
      {"#define\n#define 3\n#undef \"a\"",
       "",
       {"1: #define: no macro name given in #define",
        "2: #define: macro names must be identifiers, not \"3\"",
        "3: #undef: macro names must be identifiers, not \"\"a\"\""}},
      {"#if 0\n#define\n#endif", "", {}},
  };
  for (const Case& c : cases) {
    Reading reading = read(c.source);
    EXPECT_EQ(reading.live, c.live) << c.source;
    EXPECT_EQ(reading.errors, c.errors) << c.source;
  }
}

TEST(ConditionalReaderTest, OptionsThatNameNoMacro) {
  ConditionalReader reader({{MacroOption::Action::Define, "3 x"}});
  EXPECT_EQ(message_lines(reader.errors()),
            Lines{"0: -D or -U 3 x: macro names must be identifiers, not \"3\""});
}

// A name no one here defines may come from an included header: its group is taken, with a
// warning; before any #include, or once the name is made known, it is 0 as for a compiler.
TEST(ConditionalReaderTest, NamesNobodyDefines) {
  const std::string warning_end =
      " is not defined in this file but may be in a header it includes; ";
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> options;
    const char* live;
    Lines warnings;
  } cases[] = {
      {"after an #include",
       "#include \"config.h\"\n#if BUZZER\na\n#else\nb\n#endif",
       {},
       "a",
       {"2: BUZZER" + warning_end +
        "#if reads its group as if it held; choose with -D BUZZER "
        "or -U BUZZER"}},
      {"before any #include", "#if BUZZER\na\n#endif\n#include <x.h>", {}, "", {}},
      {"an include guard",
       "#ifndef SONGS_H\n#define SONGS_H\n#include <x.h>\na\n#endif",
       {},
       "a",
       {}},
      {"an include guard after an #include",
       "#include <x.h>\n#ifndef SONGS_H\n#define SONGS_H\na\n#endif",
       {},
       "a",
       {}},
      {"an include guard spelt with defined",
       "#include <x.h>\n#if !defined(SONGS_H)\n#define SONGS_H\na\n#endif",
       {},
       "a",
       {}},
      {"a default value is no include guard",
       "#include <x.h>\n#ifndef PIN\n#define PIN 9\n#endif",
       {},
       "",
       {"2: PIN" + warning_end +
        "#ifndef reads its group as if PIN were not defined; choose "
        "with -D PIN or -U PIN"}},
      {"then code",
       "#include <x.h>\n#ifdef B\nb\n#endif",
       {},
       "b",
       {"2: B" + warning_end +
        "#ifdef reads its group as if B were defined; choose with -D B or "
        "-U B"}},
      {"an #include in a skipped group",
       "#if 0\n#include <x.h>\n#endif\n#if B\na\n#endif",
       {},
       "",
       {}},
      {"made known by -U", "#include <x.h>\n#if B\na\n#endif", {"-UB"}, "", {}},
      {"made known by -D", "#include <x.h>\n#if B\na\n#endif", {"-DB=0"}, "", {}},
      {"made known by the source's #undef",
       "#include <x.h>\n#undef B\n#if B\na\n#endif",
       {},
       "",
       {}},
      {"#ifdef",
       "#include <x.h>\n#ifdef B\na\n#else\nb\n#endif",
       {},
       "a",
       {"2: B" + warning_end +
        "#ifdef reads its group as if B were defined; choose with -D B or "
        "-U B"}},
      {"#ifndef takes the group after it",
       "#include <x.h>\n#ifndef PIN\n#define PIN 8\n#endif\n#if PIN == 8\na\n#endif",
       {},
       "a",
       {"2: PIN" + warning_end +
        "#ifndef reads its group as if PIN were not defined; choose "
        "with -D PIN or -U PIN"}},
      {"defined() of such a name",
       "#include <x.h>\n#if !defined(B)\na\n#else\nb\n#endif",
       {},
       "a",
       {"2: B" + warning_end + "#if reads its group as if it held; choose with -D B or -U B"}},
      {"a condition decided without it",
       "#include <x.h>\n#if defined(B) && 0\na\n#endif",
       {},
       "",
       {}},
      {"#elif",
       "#include <x.h>\n#if 0\na\n#elif B\nb\n#else\nc\n#endif",
       {},
       "b",
       {"4: B" + warning_end + "#elif reads its group as if it held; choose with -D B or -U B"}},
      {"an #elif after it is not evaluated",
       "#include <x.h>\n#if A\na\n#elif B\nb\n#endif",
       {},
       "a",
       {"2: A" + warning_end + "#if reads its group as if it held; choose with -D A or -U A"}},
      {"several names",
       "#include <x.h>\n#if A + B > C\na\n#endif",
       {},
       "a",
       {"2: A, B and C are not defined in this file but may be in a header it includes; #if "
        "reads its group as if it held; choose with -D NAME or -U NAME for each"}},
      {"a call of a name no one defines",
       "#include <x.h>\n#if IS_ENABLED(X)\na\n#endif",
       {},
       "a",
       {"2: IS_ENABLED" + warning_end +
        "#if reads its group as if it held; choose with -D "
        "IS_ENABLED or -U IS_ENABLED"}},
      {"a function-like macro",
       "#define F(x) x\n#if F(0)\na\n#endif",
       {},
       "a",
       {"2: F is a function-like macro, not expanded in #if here; #if reads its group as if it "
        "held"}},
      {"a compiler's test",
       "#if __has_include(<avr/pgmspace.h>)\na\n#endif",
       {},
       "a",
       {"1: __has_include is answered by the compiler, not here; #if reads its group as if it "
        "held"}},
  };
  for (const Case& c : cases) {
    Reading reading = read(c.source, c.options);
    EXPECT_EQ(reading.live, c.live) << c.name;
    EXPECT_EQ(reading.warnings, c.warnings) << c.name;
    EXPECT_EQ(reading.errors, Lines{}) << c.name;
  }
}

// A warning held to see whether an include guard follows is given at the end all the same.
TEST(ConditionalReaderTest, WarningsAtTheEnd) {
  ConditionalReader reader;
  reader.directive("#include <x.h>", 1);
  reader.directive("#ifndef B", 2);
  reader.finish();
  EXPECT_EQ(reader.warnings().size(), 1u);
  EXPECT_EQ(message_lines(reader.errors()), Lines{"2: #ifndef without #endif"});
}

// What the lexer hands over: the spliced text of a preprocessor line, in which a block
// comment may run over lines.
TEST(ConditionalReaderTest, DirectiveText) {
  ConditionalReader reader;
  reader.directive("#if 1 /* a\n b */ && 0", 1);
  EXPECT_FALSE(reader.live());
  reader.directive("#elif 1 // && 0", 3);
  EXPECT_TRUE(reader.live());
  reader.directive("endif", 4);  // the '#' may be left out
  EXPECT_EQ(reader.depth(), 0u);
  reader.directive("%: if 0", 5);
  EXPECT_FALSE(reader.live());
  reader.directive("#endif", 6);
  reader.directive("#include \"a.h\"", 7);
  EXPECT_TRUE(reader.includes_seen());
  reader.finish();
  EXPECT_EQ(message_lines(reader.errors()), Lines{});
}

}  // namespace
}  // namespace songpack
