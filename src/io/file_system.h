// The file operations the tool needs, behind an interface so that the build driver and the
// extraction run on an in-memory fake in tests as well as on the real disk.
//
// Errors are errno values (0 for success); the fake uses the same values so that messages
// read alike in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace songpack {

/// An open file with one position that every read and write advances.
class File {
 public:
  virtual ~File() = default;
  /// Reads up to `n` bytes into `dest`. Returns the count read (0 at the end of the file),
  /// or -1 with the errno value in `*error`.
  virtual long read(char* dest, size_t n, int* error) = 0;
  /// Writes all `n` bytes. Returns 0 or the errno value of the failure.
  virtual int write(const char* src, size_t n) = 0;
  /// The file's length in bytes. Returns 0 or an errno value.
  virtual int size(uint64_t* bytes) = 0;
  /// Moves the position to `offset`. Returns 0 or an errno value.
  virtual int seek(uint64_t offset) = 0;
  /// Cuts the file to `bytes`; the position stays. Returns 0 or an errno value.
  virtual int truncate(uint64_t bytes) = 0;
  /// Releases the file. Returns 0 or the errno value of the failure. Called at most once.
  virtual int close() = 0;
};

/// A new file that takes the place of `target` only when committed. Until then `target`
/// stays as it was; a replacement that is never committed is removed, also when the
/// process is ended by a signal.
class Replacement {
 public:
  virtual ~Replacement() = default;
  /// Opens the new file for reading and writing from byte 0, without truncating it.
  virtual std::unique_ptr<File> open(int* error) = 0;
  /// Puts the new file in place of the target. Returns 0 or an errno value.
  virtual int commit() = 0;
};

/// How a deletion went: removed, nothing was there, or it failed.
enum class DeleteResult { Removed, Absent, Failed };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Opens an existing regular file for reading. A directory is refused with EISDIR.
  virtual std::unique_ptr<File> open_for_reading(const std::string& path, int* error) = 0;
  /// Opens `path` for reading and writing, empty: created if missing, truncated if present.
  virtual std::unique_ptr<File> create_file(const std::string& path, int* error) = 0;
  /// Starts a replacement of `target` in the same folder.
  virtual std::unique_ptr<Replacement> create_replacement(const std::string& target,
                                                          int* error) = 0;
  /// Removes a file, with `rm -f` semantics. `*error` gets the errno value on failure.
  virtual DeleteResult delete_file(const std::string& path, int* error) = 0;
};

/// The path the host opens: every backslash becomes a slash, so that either separates
/// folders, as in song lists written for other systems.
std::string host_path(const std::string& path);

}  // namespace songpack
