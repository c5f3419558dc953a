#include "csource/reading_support.h"

#include <gtest/gtest.h>

namespace songpack {

std::vector<MacroOption> macro_options(const std::vector<std::string>& arguments) {
  std::vector<MacroOption> options;
  for (const std::string& argument : arguments) {
    MacroOption option;
    std::string error;
    EXPECT_TRUE(parse_macro_option(argument[1], argument.substr(2), &option, &error)) << error;
    options.push_back(option);
  }
  return options;
}

std::vector<std::string> message_lines(const std::vector<LineMessage>& messages) {
  std::vector<std::string> lines;
  for (const LineMessage& m : messages) lines.push_back(std::to_string(m.line) + ": " + m.message);
  return lines;
}

}  // namespace songpack
