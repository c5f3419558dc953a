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

// Every read and write names its offset, so that moving the position costs nothing.
void ByteFile::write(const char* data, size_t n) {
  if (!file_) return;
  if (held_.size() + n > WRITE_BUFFER_SIZE) flush();
  if (n >= WRITE_BUFFER_SIZE) {
    if (int error = file_->write_at(data, n, position_)) fail("cannot write", error);
  } else {
    held_.append(data, n);
  }
  position_ += n;
}

Status ByteFile::flush() {
  if (file_ && !held_.empty()) {
    // What is held ends at the position: a seek writes it out first.
    const uint64_t at = position_ - held_.size();
    if (int error = file_->write_at(held_.data(), held_.size(), at)) fail("cannot write", error);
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
    long count = file_->read_at(dest + done, n - done, position_ + done, &error);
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
