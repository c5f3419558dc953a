// An open file on a POSIX system: a descriptor, read and written at its position or, with
// pread and pwrite, at an offset.
#pragma once

#include <memory>

#include "io/file_system.h"

namespace songpack {

class PosixFile : public File {
 public:
  /// Takes over `fd`, which it closes.
  explicit PosixFile(int fd) : fd_(fd) {}
  /// The same, for a file whose identity is known: `device` and `inode` as fstat gave them.
  PosixFile(int fd, uint64_t device, uint64_t inode, bool character_device)
      : fd_(fd),
        known_(true),
        device_(device),
        inode_(inode),
        character_device_(character_device) {}
  ~PosixFile() override;

  long read(char* dest, size_t n, int* error) override;
  int write(const char* src, size_t n) override;
  int size(uint64_t* bytes) override;
  int seek(uint64_t offset) override;
  long read_at(char* dest, size_t n, uint64_t offset, int* error) override;
  int write_at(const char* src, size_t n, uint64_t offset) override;
  int truncate(uint64_t bytes) override;
  int close() override;
  bool identity(FileIdentity* identity) const override;

 private:
  int fd_;
  bool known_ = false;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  bool character_device_ = false;
};

/// A new handle on the file `fd` is open on, its position at byte 0, for reading and writing
/// it anew without opening it again by name. Null with the errno value in `*error` on a failure.
std::unique_ptr<File> duplicate_from_start(int fd, int* error);

/// Writes all `n` bytes to `fd`, again where a signal or a device takes fewer. Returns 0 or
/// the errno value of the failure.
int write_all(int fd, const char* src, size_t n);

}  // namespace songpack
