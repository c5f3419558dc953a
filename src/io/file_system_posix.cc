#include "io/file_system_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "io/interrupt_posix.h"

namespace songpack {
namespace {

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  long read(char* dest, size_t n, int* error) override {
    for (;;) {
      ssize_t count = ::read(fd_, dest, n);
      if (count >= 0) return static_cast<long>(count);
      if (errno == EINTR) continue;
      *error = errno;
      return -1;
    }
  }

  int write(const char* src, size_t n) override {
    while (n > 0) {
      ssize_t count = ::write(fd_, src, n);
      if (count < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      src += count;
      n -= static_cast<size_t>(count);
    }
    return 0;
  }

  int size(uint64_t* bytes) override {
    struct stat info;
    if (fstat(fd_, &info) != 0) return errno;
    *bytes = static_cast<uint64_t>(info.st_size);
    return 0;
  }

  int seek(uint64_t offset) override {
    return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
  }

  int truncate(uint64_t bytes) override {
    for (;;) {
      if (ftruncate(fd_, static_cast<off_t>(bytes)) == 0) return 0;
      if (errno != EINTR) return errno;
    }
  }

  int close() override {
    int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close reports an error, so no retry.
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

std::unique_ptr<File> open_regular(const std::string& path, int flags, int* error) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  struct stat info;
  int failure = fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (failure != 0) {
    *error = failure;
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

mode_t current_umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

class PosixReplacement : public Replacement {
 public:
  PosixReplacement(std::string target, std::string temporary)
      : target_(std::move(target)), temporary_(std::move(temporary)) {}

  ~PosixReplacement() override {
    if (committed_) return;
    InterruptsHeld held;
    ::unlink(temporary_.c_str());
    forget_remove_on_interrupt();
  }

  std::unique_ptr<File> open(int* error) override {
    return open_regular(temporary_, O_RDWR, error);
  }

  int commit() override {
    InterruptsHeld held;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
    committed_ = true;
    forget_remove_on_interrupt();
    return 0;
  }

 private:
  std::string target_;
  std::string temporary_;
  bool committed_ = false;
};

}  // namespace

std::unique_ptr<File> PosixFileSystem::open_for_reading(const std::string& path, int* error) {
  return open_regular(path, O_RDONLY, error);
}

std::unique_ptr<File> PosixFileSystem::create_file(const std::string& path, int* error) {
  return open_regular(path, O_RDWR | O_CREAT | O_TRUNC, error);
}

std::unique_ptr<Replacement> PosixFileSystem::create_replacement(const std::string& target,
                                                                 int* error) {
  std::string name = target + ".XXXXXX";
  InterruptsHeld held;
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  remove_on_interrupt(name);
  // mkstemp makes the file private; the library gets the permissions of any new file.
  if (fchmod(fd, 0666 & ~current_umask()) != 0 || ::close(fd) != 0) {
    *error = errno;
    ::unlink(name.c_str());
    forget_remove_on_interrupt();
    return nullptr;
  }
  return std::make_unique<PosixReplacement>(target, name);
}

Status read_file_head(const std::string& path, uint64_t limit, std::string* head, uint64_t* size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return io_error(path, "cannot read", errno);
  PosixFile file(fd);
  struct stat info;
  if (fstat(fd, &info) != 0) return io_error(path, "cannot read", errno);
  if (S_ISDIR(info.st_mode)) return io_error(path, "cannot read", EISDIR);
  if (!S_ISREG(info.st_mode))
    return Status::error(printable(path) + ": cannot read: not a regular file");
  *size = static_cast<uint64_t>(info.st_size);
  head->assign(static_cast<size_t>(std::min<uint64_t>(limit, *size)), '\0');
  size_t done = 0;
  while (done < head->size()) {
    int error = 0;
    long count = file.read(head->data() + done, head->size() - done, &error);
    if (count < 0) return io_error(path, "cannot read", error);
    if (count == 0) break;
    done += static_cast<size_t>(count);
  }
  head->resize(done);  // a file that shrank while being read is judged by what it held
  return Status::ok();
}

DeleteResult PosixFileSystem::delete_file(const std::string& path, int* error) {
  if (path.empty()) return DeleteResult::Absent;
  if (::unlink(path.c_str()) == 0) return DeleteResult::Removed;
  if (errno == ENOENT) return DeleteResult::Absent;
  *error = errno;
  return DeleteResult::Failed;
}

}  // namespace songpack
