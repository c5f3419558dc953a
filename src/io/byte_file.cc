#include "io/byte_file.h"

#include <algorithm>
#include <cstring>

namespace songpack {

ByteFile::ByteFile(std::unique_ptr<File> file, std::string name)
    : file_(std::move(file)), name_(std::move(name)) {
  if (file_) track();
}

ByteFile ByteFile::failed(std::string name, std::string_view action, int error_number) {
  ByteFile file;
  file.name_ = std::move(name);
  file.fail(action, error_number);
  return file;
}

ByteFile::ByteFile(ByteFile&& other) noexcept { *this = std::move(other); }

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this == &other) return *this;
  close();
  file_ = std::move(other.file_);
  name_ = std::move(other.name_);
  held_ = std::move(other.held_);
  position_ = other.position_;
  status_ = other.status_;
  other.untrack();
  if (file_) track();
  return *this;
}

ByteFile::~ByteFile() { close(); }

void ByteFile::fail(std::string_view action, int error_number) {
  if (status_.is_ok()) status_ = io_error(name_, action, error_number);
}

void ByteFile::write(const char* data, size_t n) {
  if (!file_) return;
  position_ += n;
  if (held_.size() + n > WRITE_BUFFER_SIZE) flush();
  if (n >= WRITE_BUFFER_SIZE) {
    if (int error = file_->write(data, n)) fail("cannot write", error);
    return;
  }
  held_.append(data, n);
}

Status ByteFile::flush() {
  if (file_ && !held_.empty()) {
    if (int error = file_->write(held_.data(), held_.size())) fail("cannot write", error);
    held_.clear();
  }
  return status_;
}

size_t ByteFile::read(char* dest, size_t n) {
  if (!file_) return 0;
  flush();
  size_t done = 0;
  while (done < n) {
    int error = 0;
    long count = file_->read(dest + done, n - done, &error);
    if (count < 0) {
      fail("cannot read", error);
      break;
    }
    if (count == 0) break;
    done += static_cast<size_t>(count);
  }
  std::memset(dest + done, 0, n - done);
  position_ += done;
  return done;
}

void ByteFile::seek(uint64_t offset) {
  if (!file_) return;
  flush();
  if (int error = file_->seek(offset)) fail("cannot seek", error);
  position_ = offset;
}

void ByteFile::truncate(uint64_t bytes) {
  if (!file_) return;
  flush();
  if (int error = file_->truncate(bytes)) fail("cannot truncate", error);
}

uint64_t ByteFile::size() {
  if (!file_) return 0;
  flush();
  uint64_t bytes = 0;
  if (int error = file_->size(&bytes)) fail("cannot measure", error);
  return bytes;
}

Status ByteFile::close() {
  if (file_) {
    flush();
    if (int error = file_->close()) fail("cannot close", error);
    file_.reset();
    held_.clear();
    untrack();
  }
  return status_;
}

}  // namespace songpack
