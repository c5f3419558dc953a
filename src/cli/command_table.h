// The table of songlib's commands: each one's name, usage, help and options, and the function
// that runs it. The usage lines, `songlib help`, `songlib help CMD`, `songlib CMD --help` and
// the suggestions for a mistyped command or option all come from here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace songpack {

class CommandContext;

/// An option of a command.
struct CommandOption {
  const char* name;  // "--json", "-o"
  /// What its value is, for the usage and the shell's completion: empty for a flag; "FILE",
  /// "DIR", "N", or the words it takes separated by '|' ("square|sine").
  const char* value = "";
};

/// What the words of a command that are no options name, for the shell's completion.
enum class CommandOperands { None, Files, Commands };

struct Command {
  const char* name;
  /// Its usage, after "songlib ": a line, or several with the later ones indented.
  const char* usage;
  /// Its paragraph in the help: lines of "  name     what it does".
  const char* help;
  std::vector<CommandOption> options;
  /// Runs the command on the words that follow its name (and those before it).
  int (*run)(const std::vector<std::string>& args, CommandContext& context);
  /// Whether its options take values that follow them as the next word, so that it reads
  /// its words itself; the other commands share one reading of flags.
  bool reads_own_words = false;
  /// What its other words name: a library (and a song in it), or a command.
  CommandOperands operands = CommandOperands::Files;
};

/// Every command, in the order the usage gives them.
const std::vector<Command>& songlib_commands();
/// The command of that name, or null.
const Command* find_command(std::string_view name);

/// The options every command takes: -h, --help, --version.
const std::vector<CommandOption>& common_options();

/// "usage: songlib ...", a line per command, then the common options.
std::string usage_text();
/// The whole help: the usage, what songlib is for, each command's paragraph, the exit status.
std::string help_text();
/// One command's help, that command alone: its usage, its paragraph, the exit status.
std::string command_help_text(const Command& command);

}  // namespace songpack
