// A file of bytes read and written at one position, with writes held in a small buffer.
// A ByteFile keeps the first failure of any operation, so that the caller can test once,
// after a run of writes, and still learn the first reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "io/file_system.h"
#include "io/open_files.h"
#include "io/status.h"

namespace songpack {

class ByteFile : public OpenFile {
 public:
  static constexpr size_t WRITE_BUFFER_SIZE = 8192;

  /// A ByteFile that is not open.
  ByteFile() = default;
  /// Takes over an open file. `name` is the file as the user knows it, for messages.
  ByteFile(std::unique_ptr<File> file, std::string name);
  /// A ByteFile that is not open because opening `name` failed with `error_number`.
  static ByteFile failed(std::string name, std::string_view action, int error_number);

  ByteFile(ByteFile&& other) noexcept;
  ByteFile& operator=(ByteFile&& other) noexcept;
  ~ByteFile() override;

  bool is_open() const { return file_ != nullptr; }
  const std::string& name() const { return name_; }

  /// Writes `n` bytes at the position and advances it. Does nothing when not open.
  void write(const char* data, size_t n);
  void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
  /// Reads `n` bytes from the position and advances it by the bytes actually read; where
  /// the file ends first the rest of `dest` is zeroed. Returns the bytes actually read.
  /// When not open, `dest` is left as it is and 0 is returned.
  size_t read(char* dest, size_t n);
  /// The file's length, every byte written so far included. 0 when not open.
  uint64_t size();
  /// Moves the position to `offset`, after writing what is held.
  void seek(uint64_t offset);
  /// Cuts the file to `bytes`, after writing what is held; the position stays.
  void truncate(uint64_t bytes);
  /// Writes what is held. Returns the first failure so far, or ok.
  Status flush();
  /// Flushes held writes and releases the file. Returns the first failure of this file's
  /// life, so that a lost write is not mistaken for success.
  Status close() override;
  /// The position: where the next read or write takes place.
  uint64_t position() const { return position_; }
  /// The first failure so far, or ok.
  const Status& status() const { return status_; }

 private:
  void fail(std::string_view action, int error_number);

  std::unique_ptr<File> file_;
  std::string name_;
  std::string held_;
  uint64_t position_ = 0;
  Status status_ = Status::ok();
};

}  // namespace songpack
