// Outcome of a file or console operation, carried up to the code that decides what to tell
// the user. Library code never prints; the build driver turns a Status into a message.
#pragma once

#include <string>
#include <string_view>

namespace songpack {

class Status {
 public:
  static Status ok() { return Status(); }
  /// A failure described by `message`, already naming the file ("tmp.txt: cannot create: ...").
  static Status error(std::string message) { return Status("", std::move(message)); }
  /// A failure of the file `file`: `what` happened ("cannot create: Permission denied").
  static Status error_in(std::string file, std::string what) {
    return Status(std::move(file), std::move(what));
  }

  bool is_ok() const { return message_.empty(); }
  /// "<file>: <what>", the file made safe for a terminal; or the message as it was given.
  const std::string& message() const { return message_; }
  /// The file the failure is about, as it was named; empty when the message names it.
  const std::string& file() const { return file_; }
  /// What happened, without the file.
  const std::string& what() const { return what_; }
  /// The same failure with `more` said after what happened.
  Status with(const std::string& more) const { return Status(file_, what_ + more); }

 private:
  Status() = default;
  Status(std::string file, std::string what);
  std::string file_;
  std::string what_;
  std::string message_;
};

/// Errors beside the errno values: the path names something that is not a regular file;
/// another program holds the file open so that it cannot be replaced; see below.
constexpr int NOT_A_REGULAR_FILE = -1;
constexpr int FILE_IN_USE = -2;
/// An output that is a socket or a block device: neither replaced nor written into.
constexpr int NOT_WRITTEN_IN_PLACE = -3;
/// A symbolic link that another user put in a shared folder (sticky, and writable by all):
/// never followed, for reading or for writing.
constexpr int PLANTED_LINK = -4;

/// The words for an error: strerror's, or those of the tool's own errors.
std::string error_text(int error);

/// "<path>: <action>: <strerror(error_number)>", with the path made safe for a terminal.
Status io_error(std::string_view path, std::string_view action, int error_number);

/// Renders bytes for a message: printable ASCII and bytes of 128 and above stay, every other
/// byte becomes \xNN, so a file name cannot drive the terminal that shows the message.
std::string printable(std::string_view bytes);

}  // namespace songpack
