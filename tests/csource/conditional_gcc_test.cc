// Sources of conditional groups holding marker declarations, made up at random from fixed
// seeds: the markers gcc -E keeps must be those the ConditionalReader finds compiled, with
// the same -D and -U options, and gcc must fail exactly where the reader finds an error.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "csource/conditional_reader.h"
#include "csource/reading_support.h"
#include "gcc_tool.h"

namespace songpack {
namespace {

constexpr int SOURCES = 300;
constexpr int VALUE_SOURCES = 10;
constexpr int EXPRESSIONS_PER_SOURCE = 150;

class SourceMaker {
 public:
  explicit SourceMaker(uint64_t seed) : random_(seed) {}

  std::string source() {
    std::string text;
    for (int i = 0, n = pick(4); i < n; ++i) text += definition();
    items(0, &text);
    return text;
  }

  std::vector<std::string> options() {
    std::vector<std::string> list;
    for (int i = 0, n = pick(4); i < n; ++i) {
      std::string name = macro_name();
      switch (pick(3)) {
        case 0:
          list.push_back("-D" + name);
          break;
        case 1:
          list.push_back("-D" + name + "=" + expression(1));
          break;
        default:
          list.push_back("-U" + name);
      }
    }
    return list;
  }

  std::string definition() {
    switch (pick(6)) {
      case 0:
        return "#undef " + macro_name() + "\n";
      case 1:
        return "#define " + macro_name() + "\n";
      default:
        return "#define " + macro_name() + " " + expression(2) + "\n";
    }
  }

  std::string expression(int depth) {
    static const char* const unary[] = {"-", "+", "~", "!"};
    // Division comes less often: most of its operands are 0.
    static const char* const binary[] = {"*",  "/",  "+",  "-",  "<<", ">>", "<", ">",
                                         "<=", ">=", "==", "!=", "&",  "^",  "|", "&&",
                                         "||", "+",  "-",  "&&", "||", "==", "*", "%"};
    if (depth == 0 || pick(4) == 0) return leaf();
    switch (pick(8)) {
      case 0:
        return std::string(unary[pick(4)]) + " " + operand(depth - 1);
      case 1:
        return operand(depth - 1) + " ? " + operand(depth - 1) + " : " + operand(depth - 1);
      case 2:
        return "(" + expression(depth - 1) + ", " + expression(depth - 1) + ")";
      default:
        return operand(depth - 1) + " " + binary[pick(sizeof binary / sizeof binary[0])] + " " +
               operand(depth - 1);
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string macro_name() { return "M" + std::to_string(pick(6)); }

  std::string leaf() {
    static const char* const constants[] = {
        "0",
        "1",
        "2",
        "3",
        "7",
        "10",
        "63",
        "64",
        "0x10",
        "017",
        "0b11",
        "1u",
        "3U",
        "0xffffffffffffffff",
        "9223372036854775807",
        "0x8000000000000000",
        "'a'",
        "'\\377'",
        "'\\n'",
        "N0",
        "N1",
    };
    switch (pick(4)) {
      case 0:
        return macro_name();
      case 1:
        return pick(2) ? "defined(" + macro_name() + ")" : "defined " + macro_name();
      default:
        return constants[pick(sizeof constants / sizeof constants[0])];
    }
  }

  std::string operand(int depth) {
    return pick(2) ? "(" + expression(depth) + ")" : expression(depth);
  }

  std::string condition(const char* kind) {
    if (pick(3) == 0) return std::string("#") + kind + "def " + macro_name() + "\n";
    if (kind[0] == 'i' && pick(4) == 0) return "#ifndef " + macro_name() + "\n";
    return std::string("#") + kind + " " + expression(3) + "\n";
  }

  void items(int depth, std::string* text) {
    for (int i = 0, n = 1 + pick(3); i < n; ++i) {
      int choice = pick(depth < 3 ? 5 : 3);
      if (choice == 0) {
        *text += definition();
      } else if (choice <= 2) {
        *text += "int marker_" + std::to_string(markers_++) + ";\n";
      } else {
        group(depth, text);
      }
    }
  }

  void group(int depth, std::string* text) {
    *text += condition("if");
    items(depth + 1, text);
    for (int i = 0, n = pick(3); i < n; ++i) {
      *text += condition("elif");
      items(depth + 1, text);
    }
    if (pick(2)) {
      *text += "#else\n";
      items(depth + 1, text);
    }
    *text += "#endif\n";
  }

  std::mt19937_64 random_;
  int markers_ = 0;
};

struct Markers {
  std::vector<int> kept;
  bool failed = false;
  std::set<uint64_t> error_lines;
  std::string messages;
};

// The lines of gcc's errors. An error inside a macro's expansion is told at the macro's
// definition, followed by notes that go back to the line that used it: the last one counts.
std::set<uint64_t> gcc_error_lines(const std::string& messages) {
  std::set<uint64_t> lines;
  static const std::regex message(
      "conditions\\.c:([0-9]+):(?:[0-9]+:)? (error|note|warning): (.*)");
  uint64_t pending = 0;
  std::istringstream text(messages);
  for (std::string line; std::getline(text, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, message)) continue;
    uint64_t number = std::stoull(match[1]);
    if (match[2] == "note" && pending != 0 && match[3].str().find("in expansion of macro") == 0) {
      pending = number;
      continue;
    }
    if (pending != 0) lines.insert(pending);
    pending = match[2] == "error" ? number : 0;
  }
  if (pending != 0) lines.insert(pending);
  return lines;
}

std::vector<int> markers_in(const std::string& text) {
  std::vector<int> kept;
  static const std::regex marker("marker_([0-9]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), marker);
       it != std::sregex_iterator(); ++it) {
    kept.push_back(std::stoi((*it)[1]));
  }
  return kept;
}

Markers read_by_gcc(const TempDir& dir, const std::string& source,
                    const std::vector<std::string>& options) {
  dir.write("conditions.c", source);
  std::vector<std::string> args = options;
  args.insert(args.end(), {"-E", "-P", "conditions.c"});
  RunResult run = run_gcc(dir, args);
  return {markers_in(run.out), run.exit_status != 0, gcc_error_lines(run.err), run.err};
}

Markers read_by_reader(const std::string& source, const std::vector<std::string>& arguments) {
  ConditionalReader reader(macro_options(arguments));
  Markers markers;
  std::istringstream lines(source);
  std::string line;
  for (uint64_t number = 1; std::getline(lines, line); ++number) {
    if (line[0] == '#') {
      reader.directive(line, number);
    } else if (reader.live()) {
      std::vector<int> found = markers_in(line);
      markers.kept.insert(markers.kept.end(), found.begin(), found.end());
    }
  }
  reader.finish();
  markers.failed = !reader.errors().empty();
  for (const LineMessage& m : reader.errors()) {
    markers.error_lines.insert(m.line);
    markers.messages += std::to_string(m.line) + ": " + m.message + "\n";
  }
  EXPECT_TRUE(reader.warnings().empty()) << "a source that includes nothing knows every name";
  return markers;
}

TEST(ConditionalGccTest, KeepsTheGroupsGccKeeps) {
  SKIP_WITHOUT_GCC();
  TempDir dir;
  int compared = 0;
  int failing = 0;
  int mismatches = 0;
  for (uint64_t seed = 1; seed <= SOURCES && mismatches < 3; ++seed) {
    SourceMaker maker(seed);
    std::vector<std::string> options = maker.options();
    std::string source = maker.source();
    Markers gcc = read_by_gcc(dir, source, options);
    Markers ours = read_by_reader(source, options);
    std::string shown_options;
    for (const std::string& option : options) shown_options += option + " ";
    bool same = gcc.failed == ours.failed && (gcc.failed || gcc.kept == ours.kept);
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << "seed " << seed << ", options " << shown_options << "\n"
                    << source << "gcc " << (gcc.failed ? "fails" : "succeeds") << ":\n"
                    << gcc.messages << "the reader " << (ours.failed ? "fails" : "succeeds")
                    << ":\n"
                    << ours.messages;
    }
    ++(gcc.failed ? failing : compared);
  }
  std::cout << "sources compared with gcc: " << compared << " read, " << failing
            << " failing in both\n";
}

// Probes of an expression's value that tell its type and its bits apart.
const char* const PROBES[] = {"(E)",           "(E) < 0",       "(E) > -1",
                              "(E) & 1",       "(E) >> 1 & 1",  "(E) >> 2 & 1",
                              "(E) >> 31 & 1", "(E) >> 63 & 1", "(E) == 0x8000000000000000",
                              "(E) % 7 == 3"};

// Expressions whose reading is easily got wrong.
const char* const TRICKY[] = {
    "1 ? -1 : 0u",
    "0 ? 1u : -1",
    "-1 / 2u",
    "-1 >> 63",
    "-1u >> 63",
    "1u << 63 >> 62",
    "1 << 63 >> 62",
    "2 << -1",
    "-8 >> -1",
    "1 << 64",
    "-1 >> 64",
    "1 << 2u",
    "-4 >> 1u",
    "(1, -1u)",
    "'\\377'",
    "'\\377' + 0u",
    "'ab'",
    "L'\\xff'",
    "u'\\xffff'",
    "'\\x141'",
    "0xffffffffffffffff / 3",
    "9223372036854775808 / 3",
    "-9223372036854775807 - 1",
    "(-9223372036854775807 - 1) / -1",
    "(-9223372036854775807 - 1) % -1",
    "-7 / 2",
    "-7 % 2",
    "7 % -2",
    "~0u == -1",
    "!0u - 1",
    "0 && 1 / 0",
    "1 || 1 % 0",
    "0 ? 1 / 0 : 2",
    "1 ? 2 : 1 / 0",
    "1 / 0",
    "1 % 0",
    "0b101 + 017 + 0x1f",
    "1 + 2 * 3 << 1",
    "1 < 2 == 2 > 1",
    "6 & 3 ^ 5 | 8",
    "1 || 0 && 0",
    "0 ? 1 : 0 ? 2 : 3",
};

TEST(ConditionalGccTest, ValuesAreGccs) {
  SKIP_WITHOUT_GCC();
  TempDir dir;
  size_t probes = 0;
  for (uint64_t seed = 1; seed <= VALUE_SOURCES; ++seed) {
    SourceMaker maker(1000 + seed);
    std::string source;
    for (int i = 0; i < 4; ++i) source += maker.definition();
    std::vector<std::string> expressions;
    if (seed == 1) expressions.assign(std::begin(TRICKY), std::end(TRICKY));
    for (int i = 0; i < EXPRESSIONS_PER_SOURCE; ++i) expressions.push_back(maker.expression(3));
    uint64_t line = static_cast<uint64_t>(std::count(source.begin(), source.end(), '\n'));
    std::vector<uint64_t> line_of_marker;
    for (const std::string& expression : expressions) {
      for (std::string probe : PROBES) {
        probe.replace(probe.find('E'), 1, expression);
        source += "#if " + probe + "\nint marker_" + std::to_string(line_of_marker.size()) +
                  ";\n#endif\n";
        line_of_marker.push_back(line + 1);
        line += 3;
      }
    }
    Markers gcc = read_by_gcc(dir, source, {});
    Markers ours = read_by_reader(source, {});
    ASSERT_EQ(ours.error_lines, gcc.error_lines) << "seed " << seed << "\n" << gcc.messages;
    // Where a condition is in error gcc and the reader may take its group or not.
    auto without_errors = [&](const std::vector<int>& kept) {
      std::vector<int> left;
      for (int marker : kept) {
        if (gcc.error_lines.count(line_of_marker[static_cast<size_t>(marker)]) == 0) {
          left.push_back(marker);
        }
      }
      return left;
    };
    std::vector<int> by_gcc = without_errors(gcc.kept);
    std::vector<int> by_reader = without_errors(ours.kept);
    if (by_gcc != by_reader) {
      for (size_t m = 0; m < line_of_marker.size(); ++m) {
        bool in_gcc = std::count(by_gcc.begin(), by_gcc.end(), static_cast<int>(m)) > 0;
        bool in_ours = std::count(by_reader.begin(), by_reader.end(), static_cast<int>(m)) > 0;
        if (in_gcc != in_ours) {
          ADD_FAILURE() << "seed " << seed << ": #if " << expressions[m / std::size(PROBES)]
                        << " probed by " << PROBES[m % std::size(PROBES)] << ": gcc says "
                        << in_gcc;
          break;
        }
      }
    }
    probes += line_of_marker.size();
  }
  std::cout << "#if lines compared with gcc: " << probes << "\n";
}

}  // namespace
}  // namespace songpack
