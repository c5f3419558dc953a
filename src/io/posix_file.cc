#include "io/posix_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace songpack {

int write_all(int fd, const char* src, size_t n) {
  while (n > 0) {
    ssize_t count = ::write(fd, src, n);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    src += count;
    n -= static_cast<size_t>(count);
  }
  return 0;
}

PosixFile::~PosixFile() {
  if (fd_ >= 0) ::close(fd_);
}

long PosixFile::read(char* dest, size_t n, int* error) {
  for (;;) {
    ssize_t count = ::read(fd_, dest, n);
    if (count >= 0) return static_cast<long>(count);
    if (errno == EINTR) continue;
    *error = errno;
    return -1;
  }
}

int PosixFile::write(const char* src, size_t n) { return write_all(fd_, src, n); }

int PosixFile::size(uint64_t* bytes) {
  struct stat info;
  if (fstat(fd_, &info) != 0) return errno;
  *bytes = static_cast<uint64_t>(info.st_size);
  return 0;
}

int PosixFile::seek(uint64_t offset) {
  return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

long PosixFile::read_at(char* dest, size_t n, uint64_t offset, int* error) {
  for (;;) {
    ssize_t count = ::pread(fd_, dest, n, static_cast<off_t>(offset));
    if (count >= 0) return static_cast<long>(count);
    if (errno == EINTR) continue;
    *error = errno;
    return -1;
  }
}

int PosixFile::write_at(const char* src, size_t n, uint64_t offset) {
  while (n > 0) {
    ssize_t count = ::pwrite(fd_, src, n, static_cast<off_t>(offset));
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    src += count;
    n -= static_cast<size_t>(count);
    offset += static_cast<uint64_t>(count);
  }
  return 0;
}

int PosixFile::truncate(uint64_t bytes) {
  for (;;) {
    if (ftruncate(fd_, static_cast<off_t>(bytes)) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int PosixFile::close() {
  int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close reports an error, so no retry.
  return ::close(fd) == 0 ? 0 : errno;
}

bool PosixFile::identity(FileIdentity* identity) const {
  if (!known_) return false;
  *identity = FileIdentity();
  identity->kind = FileIdentity::Kind::File;
  identity->device = device_;
  identity->inode = inode_;
  identity->character_device = character_device_;
  return true;
}

std::unique_ptr<File> duplicate_from_start(int fd, int* error) {
  int duplicate = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0 || lseek(duplicate, 0, SEEK_SET) < 0) {
    *error = errno;
    if (duplicate >= 0) ::close(duplicate);
    return nullptr;
  }
  return std::make_unique<PosixFile>(duplicate);
}

}  // namespace songpack
