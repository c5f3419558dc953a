#include "extract/c_string_extraction.h"

#include <gtest/gtest.h>

#include "support/fake_file_system.h"

namespace songpack {
namespace {

using namespace std::string_literals;

struct Read {
  ExtractionOutcome outcome;
  std::vector<std::string> names;
  std::vector<std::string> texts;
  std::vector<std::string> warnings;  // "LINE message"
  std::string problem;
};

std::vector<MacroOption> macros_of(const std::vector<std::string>& arguments) {
  std::vector<MacroOption> macros;
  for (const std::string& argument : arguments) {
    MacroOption macro;
    std::string error;
    EXPECT_TRUE(read_macro_option(argument[1], argument.substr(2), &macro, &error)) << error;
    macros.push_back(macro);
  }
  return macros;
}

Read read(const std::string& source, const std::string& selection, size_t buffer,
          const std::vector<std::string>& options = {}) {
  FakeFileSystem fs;
  fs.create("songs.h", source);
  LineReader reader(fs, "songs.h", buffer);
  ScratchFile scratch(fs, "scratch", 1 << 20);
  SongSelector selector = parse_selection("songs.h" + selection).selector;
  CStringSongs songs = read_c_strings(reader, selector, scratch, macros_of(options));
  Read result{songs.outcome, songs.names, {}, {}, songs.problem.message()};
  for (const ScratchFile::Text& text : scratch.texts()) {
    std::string bytes(static_cast<size_t>(text.size), '\0');
    scratch.rewind_text(text);
    scratch.read_text(bytes.data(), bytes.size());
    result.texts.push_back(bytes);
  }
  for (const SourceWarning& warning : songs.warnings) {
    result.warnings.push_back(std::to_string(warning.line) + " " + warning.message);
  }
  return result;
}

TEST(CStringReaderTest, SongsAsACompilerReadsThem) {
  struct Case {
    const char* name;
    std::string source;
    std::string selection;
    std::vector<std::string> names;
    std::vector<std::string> texts;
  } cases[] = {
      {"the string on the declaration line",
       "const char s[] PROGMEM = \"t:d=4:c\";\n",
       "",
       {"s"},
       {"t:d=4:c"}},
      {"on the next line", "const char s[] PROGMEM =\n  \"t:d=4:c\";\n", "", {"s"}, {"t:d=4:c"}},
      {"split over lines and joined",
       "const char s[] PROGMEM =\n  \"t:\"\n  \"c,\"  \"e\";\n",
       "",
       {"s"},
       {"t:c,e"}},
      {"PROGMEM before the name", "const char PROGMEM s[] = \"a\";", "", {"s"}, {"a"}},
      {"PROGMEM before the type", "static const PROGMEM char s[] = \"a\";", "", {"s"}, {"a"}},
      {"CR LF line ends", "const char s[] PROGMEM =\r\n  \"a\"\r\n  \"b\";\r\n", "", {"s"}, {"ab"}},
      {"escapes decoded",
       R"(const char s[] PROGMEM = "a\"b\\c\n\t\x41\101\0z";)",
       "",
       {"s"},
       {"a\"b\\c\n\tAA\0z"s}},
      {"a string in braces", "const char s[] PROGMEM = { \"abc\" };", "", {"s"}, {"abc"}},
      {"comments and strings holding PROGMEM or ;",
       "// stored in PROGMEM; see below\n/* PROGMEM; */\nconst char *n = \"PROGMEM;\";\n"
       "const char s[] PROGMEM = /* the song */ \"a;b\" // more\n \"c\";\n",
       "",
       {"s"},
       {"a;bc"}},
      {"an include naming PROGMEM",
       "#include \"PROGMEM_songs.h\"\n#define X PROGMEM \"no\"\n"
       "const char s[] PROGMEM = \"yes\";",
       "",
       {"s"},
       {"yes"}},
      {"pointer tables and numbers are skipped",
       "const int notes[] PROGMEM = {262, 294};\nconst char* const songs[] PROGMEM = {a, b};\n"
       "extern const char e[] PROGMEM;\nconst char s[] PROGMEM = \"song\";\n",
       "",
       {"s"},
       {"song"}},
      {"a string without PROGMEM is no song",
       "const char r[] = \"ram\";\nconst char s[] PROGMEM = "
       "\"flash\";",
       "",
       {"s"},
       {"flash"}},
      {"a declaration inside a function",
       "void f() {\n  static const char s[] PROGMEM = "
       "\"in\";\n  play(s);\n}\n",
       "",
       {"s"},
       {"in"}},
      {"an array of strings is no song",
       "const char a[][4] PROGMEM = {\"ab\", \"cd\"};\nconst char s[] PROGMEM = \"one\";",
       "",
       {"s"},
       {"one"}},
      {"a string with more after it is no song",
       "const char a[] PROGMEM = \"x\" + 1;\nconst char b[] PROGMEM = F(\"y\");\n"
       "const char s[] PROGMEM = \"z\";",
       "",
       {"s"},
       {"z"}},
      {"a name picks that declaration",
       "const char a[] PROGMEM = \"first\";\nconst char starwars[] PROGMEM = \"second\";\n",
       ":starwars",
       {"starwars"},
       {"second"}},
      {"a star takes all, in file order",
       "const char a[] PROGMEM = \"1\";\nconst int n[] PROGMEM = {1};\nconst char b[] PROGMEM = "
       "\"22\";\nconst char c[] PROGMEM = \"\";\n",
       ":*",
       {"a", "b", "c"},
       {"1", "22", ""}},
      {"two declarators",
       "const char a[] PROGMEM = \"x\", b[] PROGMEM = \"y\";",
       ":*",
       {"a", "b"},
       {"x", "y"}},
  };
  for (const Case& c : cases) {
    for (size_t buffer : {size_t{16}, LineReader::DEFAULT_BUFFER_SIZE}) {
      Read got = read(c.source, c.selection, buffer);
      EXPECT_EQ(got.outcome, ExtractionOutcome::Extracted) << c.name << ": " << got.problem;
      EXPECT_EQ(got.names, c.names) << c.name << ", buffer " << buffer;
      EXPECT_EQ(got.texts, c.texts) << c.name << ", buffer " << buffer;
    }
  }
}

TEST(CStringReaderTest, ReadAsTheCompilerReadsThem) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> options;
    std::vector<std::string> names;
    std::vector<std::string> texts;
  } cases[] = {
      {"a u8 string is bytes",
       "const char a[] PROGMEM = u8\"\xc3\xa9\\u00e9\";\nconst char b[] PROGMEM = \"x\" "
       "u8\"y\";",
       {},
       {"a", "b"},
       {"\xc3\xa9\xc3\xa9", "xy"}},
      {"wide strings are no songs",
       "const char a[] PROGMEM = L\"x\";\nconst char b[] PROGMEM = u\"x\";\n"
       "const char c[] PROGMEM = U\"x\";\nconst char d[] PROGMEM = \"x\" L\"y\";\n"
       "const char e[] PROGMEM = u8 \"x\";\nconst char f[] PROGMEM = R\"(x)\";\n"
       "const char s[] PROGMEM = \"s\";",
       {},
       {"s"},
       {"s"}},
      {"parenthesised strings",
       "const char a[] PROGMEM = (\"ab\");\nconst char b[] PROGMEM = (\"a\" \"b\");\n"
       "const char c[] PROGMEM = {(\"c\")};\nconst char d[] PROGMEM = ((\"d\")), e[] PROGMEM = "
       "\"e\";",
       {},
       {"a", "b", "c", "d", "e"},
       {"ab", "ab", "c", "d", "e"}},
      {"parentheses around more than strings",
       "const char a[] PROGMEM = (\"a\") \"b\";\nconst char b[] PROGMEM = (\"a\", \"b\");\n"
       "const char c[] PROGMEM = ((\"a\") \"b\");\nconst char d[] PROGMEM = ();\n"
       "const char e[] PROGMEM = (const char*)\"x\";\nconst char f[] PROGMEM = ({\"x\"});\n"
       "const char s[] PROGMEM = \"s\";",
       {},
       {"s"},
       {"s"}},
      {"the branch compiled",
       "#if 0\nconst char a[] PROGMEM = \"a\";\n#elif 2 > 1\nconst char b[] PROGMEM = \"b\";\n"
       "#else\nconst char c[] PROGMEM = \"c\";\n#endif\n",
       {},
       {"b"},
       {"b"}},
      {"-D and -U choose",
       "#ifdef LONG_VERSION\nconst char a[] PROGMEM = \"long\";\n#endif\n#if !defined(QUIET)\n"
       "const char b[] PROGMEM = \"loud\";\n#endif\n",
       {"-DLONG_VERSION", "-DQUIET", "-UQUIET"},
       {"a", "b"},
       {"long", "loud"}},
      {"a string from two groups",
       "const char a[] PROGMEM =\n#if TEMPO > 100\n\"fast\"\n#else\n\"slow\"\n#endif\n\":c\";",
       {"-DTEMPO=120"},
       {"a"},
       {"fast:c"}},
      {"a splice inside PROGMEM, an escape and a comment opener",
       "const char a[] PROG\\\nMEM = \"\\\\\nx41\\1\\\n01\" /\\\n* \"no\" */ \"z\";",
       {},
       {"a"},
       {"AAz"}},
      {"a name the file defines for itself",
       "#define WITH_INTRO\n#include <avr/pgmspace.h>\n#ifdef WITH_INTRO\n"
       "const char a[] PROGMEM = \"intro\";\n#endif\n",
       {},
       {"a"},
       {"intro"}},
  };
  for (const Case& c : cases) {
    for (size_t buffer : {size_t{16}, LineReader::DEFAULT_BUFFER_SIZE}) {
      Read got = read(c.source, ":*", buffer, c.options);
      EXPECT_EQ(got.outcome, ExtractionOutcome::Extracted) << c.name << ": " << got.problem;
      EXPECT_EQ(got.names, c.names) << c.name << ", buffer " << buffer;
      EXPECT_EQ(got.texts, c.texts) << c.name << ", buffer " << buffer;
    }
  }
}

TEST(CStringReaderTest, ASourceThatWouldNotCompileGivesOneEmptySong) {
  struct Case {
    const char* name;
    std::string source;
    std::string problem;
  } cases[] = {
      {"an #endif too many", "const char a[] PROGMEM = \"x\";\n#endif\n",
       "songs.h:2: #endif without #if"},
      {"an #if without #endif", "#if 1\nconst char a[] PROGMEM = \"x\";\n",
       "songs.h:1: #if without #endif"},
      {"several, on the lines an editor shows",
       "\\\n#if 1 +\n#endif\n#else\nconst char a[] PROGMEM = \"x\";\n#else\n",
       "songs.h:2: #if: operator '+' has no right operand (and 2 more errors in its preprocessor "
       "lines)"},
  };
  for (const Case& c : cases) {
    Read got = read(c.source, ":*", 64);
    EXPECT_EQ(got.outcome, ExtractionOutcome::NoMarker) << c.name;
    EXPECT_EQ(got.problem, c.problem) << c.name;
    EXPECT_EQ(got.texts, std::vector<std::string>{""}) << c.name;
  }
}

TEST(CStringReaderTest, WarningsOfTheReadingOnTheLinesAnEditorShows) {
  Read got = read(
      "#include <Arduino.h>\nconst char a[] PRO\\\nGMEM = \"x\";\n#if BUZZER_ENABLED \\ \n"
      "\nconst char b[] \\\nPROGMEM = \"y\";\n#endif\n",
      "", 16);
  EXPECT_EQ(got.texts, std::vector<std::string>{"x"});
  EXPECT_EQ(got.warnings,
            (std::vector<std::string>{
                "4 blanks between a backslash and the line's end; the lines are joined, as gcc and "
                "clang join them",
                "4 BUZZER_ENABLED is not defined in this file but may be in a header it includes; "
                "#if reads its group as if it held; choose with -D BUZZER_ENABLED or -U "
                "BUZZER_ENABLED",
                "6 1 more song declaration follows the one packed (a); name one in the song list "
                "as songs.h:NAME, or take them all with songs.h:*"}));
  got = read("#include <Arduino.h>\n#if BUZZER_ENABLED\nconst char b[] PROGMEM = \"y\";\n#endif\n",
             ":*", 16, {"-UBUZZER_ENABLED"});
  EXPECT_EQ(got.outcome, ExtractionOutcome::NoMarker);
}

TEST(CStringReaderTest, MacroOptionsAsGccTakesThem) {
  struct Case {
    char flag;
    std::string argument;
    std::string definition;  // or the error
  } cases[] = {
      {'D', "NAME", "NAME 1"},
      {'D', "NAME=", "NAME "},
      {'D', "N=a=b", "N a=b"},
      {'D', "F(x)=x+1", "F(x) x+1"},
      {'U', "NAME", "NAME"},
      {'D', "1X", "-D 1X: macro names must be identifiers"},
      {'D', "", "-D : macro names must be identifiers"},
      {'U', "A=1", "-U A=1: macro names must be identifiers"},
      {'D', "F(x=1", "-D F(x=1: missing ')' in the parameter list of F"},
      {'D', "defined", "-D defined: \"defined\" cannot be used as a macro name"},
  };
  for (const Case& c : cases) {
    MacroOption option;
    std::string error;
    bool ok = read_macro_option(c.flag, c.argument, &option, &error);
    EXPECT_EQ(ok ? option.definition : error, c.definition) << c.flag << c.argument;
  }
}

TEST(CStringReaderTest, WhatIsMissingGivesOneEmptySong) {
  struct Case {
    const char* name;
    std::string source;
    std::string selection;
    std::string problem;
  } cases[] = {
      {"no declaration at all", "int x = 1;\n", "",
       "songs.h: no declaration holding PROGMEM is initialised with a string"},
      {"none that is a string", "const int n[] PROGMEM = {1, 2};", ":*",
       "songs.h: no declaration holding PROGMEM is initialised with a string"},
      {"a name that is not there", "const char a[] PROGMEM = \"x\";", ":nope",
       "songs.h: no song declaration named \"nope\""},
      {"an unterminated declaration", "const char a[] PROGMEM = \"x\"", "",
       "songs.h: no declaration holding PROGMEM is initialised with a string"},
  };
  for (const Case& c : cases) {
    Read got = read(c.source, c.selection, 64);
    EXPECT_EQ(got.outcome, ExtractionOutcome::NoMarker) << c.name;
    EXPECT_EQ(got.problem, c.problem) << c.name;
    EXPECT_EQ(got.texts, std::vector<std::string>{""}) << c.name;
    EXPECT_TRUE(got.names.empty()) << c.name;
  }
}

TEST(CStringReaderTest, WarningsSayHowManyMoreAndEmptyTexts) {
  Read got = read(
      "const char a[] PROGMEM = \"x\";\n\nconst char b[] PROGMEM =\n\"y\";\n"
      "const char c[] PROGMEM = \"z\";\n",
      "", 64);
  EXPECT_EQ(got.texts, std::vector<std::string>{"x"});
  EXPECT_EQ(got.warnings, std::vector<std::string>{
                              "3 2 more song declarations follow the one packed (a); name one in "
                              "the song list as songs.h:NAME, or take them all with songs.h:*"});
  got = read("const char a[] PROGMEM = \"  \";\n", "", 64);
  EXPECT_EQ(got.warnings, std::vector<std::string>{"1 the song text of a is empty or only blanks"});
  EXPECT_TRUE(read("const char a[] PROGMEM = \"x\";\n", ":*", 64).warnings.empty());
}

TEST(CStringReaderTest, AHundredDeclarations) {
  std::string source;
  std::vector<std::string> names, texts;
  for (int i = 0; i < 100; ++i) {
    names.push_back("song" + std::to_string(i));
    texts.push_back("s" + std::to_string(i) + ":d=4:c");
    source += "// song " + std::to_string(i) + "\nconst char " + names.back() + "[] PROGMEM =\n\"" +
              texts.back() + "\";\n";
  }
  Read all = read(source, ":*", 64);
  EXPECT_EQ(all.names, names);
  EXPECT_EQ(all.texts, texts);
  Read one = read(source, ":song57", 64);
  EXPECT_EQ(one.texts, std::vector<std::string>{"s57:d=4:c"});
}

TEST(CStringReaderTest, ListLinesNameADeclarationAfterTheirLastColon) {
  struct Case {
    std::string line;
    std::string path;
    SongSelector::Kind kind;
    std::string name;
  } cases[] = {
      {"songs.h", "songs.h", SongSelector::Kind::First, ""},
      {"songs.h:starwars", "songs.h", SongSelector::Kind::Named, "starwars"},
      {"songs.h:*", "songs.h", SongSelector::Kind::All, ""},
      {"c:\\songs.h", "c:\\songs.h", SongSelector::Kind::First, ""},
      {"a:b.h:tune_2", "a:b.h", SongSelector::Kind::Named, "tune_2"},
      {"songs.h:9x", "songs.h:9x", SongSelector::Kind::First, ""},
      {"songs.h:", "songs.h:", SongSelector::Kind::First, ""},
  };
  for (const Case& c : cases) {
    SelectedSource selected = parse_selection(c.line);
    EXPECT_EQ(selected.path, c.path) << c.line;
    EXPECT_EQ(selected.selector.kind, c.kind) << c.line;
    EXPECT_EQ(selected.selector.name, c.name) << c.line;
  }
}

}  // namespace
}  // namespace songpack
