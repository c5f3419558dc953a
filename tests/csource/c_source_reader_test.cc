#include "csource/c_source_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csource/reading_support.h"

namespace songpack {
namespace {

// Writes the tokens compiled: identifiers as name@line, strings in brackets, the rest as
// themselves.
class Tokens : public CTokenSink {
 public:
  void identifier(std::string_view name, bool) override {
    log += " " + std::string(name) + "@" + std::to_string(lexer->token_line());
  }
  void punctuator(char c) override { log += std::string(" ") + c; }
  void other() override { log += " #"; }
  void string_begin() override { log += " ["; }
  void prefixed_string_begin(std::string_view prefix) override {
    log += " " + std::string(prefix) + "[";
  }
  void string_bytes(std::string_view bytes) override { log += bytes; }
  void string_end() override { log += "]"; }

  const CLexer* lexer = nullptr;
  std::string log;
};

struct Reading {
  std::string tokens;
  std::vector<std::string> warnings;  // "LINE: message"
  std::vector<std::string> errors;
};

Reading read(const std::string& source, size_t chunk, const std::vector<MacroOption>& options) {
  Tokens tokens;
  CSourceReader reader(tokens, options);
  tokens.lexer = &reader.lexer();
  for (size_t at = 0; at < source.size(); at += chunk) reader.feed(source.substr(at, chunk));
  reader.finish();
  return {tokens.log, message_lines(reader.warnings()), message_lines(reader.errors())};
}

// Each case is read in chunks of every size that cuts it differently.
Reading read_every_way(const std::string& source, const std::vector<std::string>& options = {}) {
  Reading whole = read(source, source.size() + 1, macro_options(options));
  for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}}) {
    Reading cut = read(source, chunk, macro_options(options));
    EXPECT_EQ(cut.tokens, whole.tokens) << "chunk " << chunk << ":\n" << source;
    EXPECT_EQ(cut.warnings, whole.warnings) << "chunk " << chunk << ":\n" << source;
    EXPECT_EQ(cut.errors, whole.errors) << "chunk " << chunk << ":\n" << source;
  }
  return whole;
}

TEST(CSourceReaderTest, OnlyTheCompiledGroupsReachTheSink) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> options;
    std::string tokens;
  } cases[] = {
      {"#if 0 and #else", "#if 0\na\n#else\nb\n#endif\nc", {}, " b@4 c@6"},
      {"the file's own macros",
       "#define N 2\n#if N > 1\na\n#endif\n#undef N\n#ifdef N\nb\n#endif",
       {},
       " a@3"},
      {"-D and -U", "#if A\na\n#endif\n#ifdef B\nb\n#endif", {"-DA", "-DB", "-UB"}, " a@2"},
      {"a #elif chain", "#if X == 1\na\n#elif X == 2\nb\n#else\nc\n#endif", {"-DX=2"}, " b@4"},
      {"in the middle of a declaration",
       "s =\n#ifdef LOUD\n\"x\"\n#else\n\"y\"\n#endif\n;",
       {},
       " s@1 = [y] ;"},
      {"a comment hides a #endif in a skipped group",
       "#if 0\n/*\n#endif\n*/ a\n#endif\nb",
       {},
       " b@6"},
      {"a spliced #endif", "#if 0\n#end\\\nif\nb", {}, " b@4"},
      {"a splice in a comment opener", "a /\\\n* #if 0 */ b", {}, " a@1 b@2"},
      {"lines as an editor shows them", "a\\\nb c \\\n\\\nd\ne", {}, " ab@1 c@2 d@4 e@5"},
      {"u8 strings", "u8\"\\x41\" L\"b\"", {}, " u8[A] L[b]"},
      {"CR LF and CR line ends", "#if 0\r\na\r\n#endif\rb\r\n", {}, " b@4"},
  };
  for (const Case& c : cases) {
    Reading got = read_every_way(c.source, c.options);
    EXPECT_EQ(got.tokens, c.tokens) << c.name;
    EXPECT_TRUE(got.errors.empty()) << c.name << ": " << got.errors[0];
  }
}

TEST(CSourceReaderTest, WarningsAndErrorsOnTheLinesAnEditorShows) {
  Reading got = read_every_way(
      "#include <avr/pgmspace.h>\n"
      "x \\  \n"
      "  y\n"
      "#if BUZ\\\n"
      "ZER\n"
      "a\n"
      "#endif\n");
  EXPECT_EQ(got.tokens, " x@2 y@3 a@6");
  EXPECT_EQ(got.warnings,
            (std::vector<std::string>{
                "2: blanks between a backslash and the line's end; the lines are joined, as gcc "
                "and clang join them",
                "4: BUZZER is not defined in this file but may be in a header it includes; #if "
                "reads its group as if it held; choose with -D BUZZER or -U BUZZER"}));
  EXPECT_TRUE(got.errors.empty());

  got = read_every_way("a\n#else\n\\\n\n#if 1 +\n#endif\n#endif\n");
  EXPECT_EQ(got.errors, (std::vector<std::string>{"2: #else without #if",
                                                  "5: #if: operator '+' has no right operand",
                                                  "7: #endif without #if"}));

  Tokens tokens;
  CSourceReader reader(tokens, {{MacroOption::Action::Define, "F(x"}});
  reader.finish();
  EXPECT_EQ(message_lines(reader.errors()),
            std::vector<std::string>{"0: -D or -U F(x: missing ')' in the parameter list of F"});
}

// A source of nothing but mistakes: its messages are kept up to a bound, and counted past it.
TEST(CSourceReaderTest, MessagesPastTheBoundAreCounted) {
  std::string source;
  const size_t many = LineMessages::MAX_KEPT + 5;
  for (size_t i = 0; i < many; ++i) source += "x \\ \ny\n#include <a.h>\n#if A\n#endif\n#endif\n";
  Tokens tokens;
  CSourceReader reader(tokens, {});
  tokens.lexer = &reader.lexer();
  reader.feed(source);
  reader.finish();
  std::vector<LineMessage> warnings = reader.warnings();
  ASSERT_EQ(warnings.size(), 2 * LineMessages::MAX_KEPT + 1);
  EXPECT_EQ(warnings.back().message, "10 more warnings of these kinds left out");
  EXPECT_EQ(warnings.back().line, warnings[warnings.size() - 2].line);
  EXPECT_EQ(reader.errors().size(), LineMessages::MAX_KEPT);
  EXPECT_EQ(reader.errors_left_out(), 5u);
}

TEST(CSourceReaderTest, APreprocessorLineTooLongIsReadFromItsStart) {
  const std::string source =
      "\n#if 1 " + std::string(CLexer::MAX_DIRECTIVE, ' ') + "+ 1\na\n#endif";
  Reading got = read(source, 4096, {});
  EXPECT_EQ(got.tokens, " a@3");
  EXPECT_EQ(got.warnings, std::vector<std::string>{
                              "2: a preprocessor line of more than 1 MiB; only its start is read"});
}

}  // namespace
}  // namespace songpack
