// What a songlib command runs with: the streams and files, the command's own entry in the
// table, and the ways a command ends with a message.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/songlib_io.h"

namespace songpack {

class CommandContext {
 public:
  /// `command` is null before a command is known.
  CommandContext(SonglibIo& io, const Command* command) : io(io), command_(command) {}

  SonglibIo& io;
  const Command* command() const { return command_; }

  /// Says `problem` and the usage. Returns SONGLIB_USAGE.
  int usage(const std::string& problem);
  /// Says `message`. Returns SONGLIB_FAILED.
  int fail(const std::string& message);
  /// Says that `word` is no option of the command, and which of its options was probably
  /// meant. Returns SONGLIB_USAGE.
  int unknown_option(const std::string& word);
  /// The same for a word that names no command.
  int unknown_command(const std::string& word);
  /// Prints the command's help, or the whole help before a command is known. Returns
  /// SONGLIB_OK.
  int help();
  /// Prints the version. Returns SONGLIB_OK.
  int version();
  /// When `word` is one of the options every command takes (-h, --help, --version), does
  /// what it asks and returns the status to end with; otherwise nothing.
  std::optional<int> common_option(const std::string& word);

 private:
  int unknown(const char* what, const std::string& word, const std::vector<std::string>& known);

  const Command* command_;
};

/// The options a word may be taken for: the command's own and the common ones; before a
/// command is known, those of every command.
std::vector<std::string> option_names(const Command* command);

}  // namespace songpack
