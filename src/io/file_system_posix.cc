#include "io/file_system_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "io/interrupt_posix.h"
#include "io/platform.h"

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

// Opens without waiting on a FIFO or a device, and keeps only regular files (on which
// O_NONBLOCK changes nothing, so it stays).
std::unique_ptr<File> open_regular(const std::string& path, int flags, int* error) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  struct stat info;
  int failure = fstat(fd, &info) != 0    ? errno
                : S_ISDIR(info.st_mode)  ? EISDIR
                : !S_ISREG(info.st_mode) ? NOT_A_REGULAR_FILE
                                         : 0;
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

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a link may be followed: not when another user planted it in a folder that
// everybody may write but only owners may change, as the kernel's protected_symlinks rule
// has it.
bool trusted_link(const std::string& link, const struct stat& info) {
  struct stat folder;
  if (stat(folder_of(link).c_str(), &folder) != 0) return false;
  bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || info.st_uid == geteuid() || info.st_uid == folder.st_uid;
}

// The file that `path` leads to through symbolic links that may be followed; `path` itself
// when it is none or does not exist. Fails with ELOOP on a circle of links.
int resolve_links(const std::string& path, std::string* resolved) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) ||
        !trusted_link(current, info)) {
      *resolved = current;
      return 0;
    }
    std::string target(PATH_MAX, '\0');
    ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return errno;
    if (static_cast<size_t>(length) >= target.size()) return ENAMETOOLONG;
    target.resize(static_cast<size_t>(length));
    current = target[0] == '/' || current.find('/') == std::string::npos
                  ? target
                  : folder_of(current) + "/" + target;
  }
  return ELOOP;
}

// A name for a temporary link that no other file has yet, tried until one is free.
std::string temporary_name(const std::string& target, unsigned attempt) {
  static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint64_t seed = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull ^
                  static_cast<uint64_t>(time(nullptr)) ^ (uint64_t{attempt} << 32) ^
                  reinterpret_cast<uintptr_t>(&target);
  std::string name = target + ".";
  for (int i = 0; i < 6; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    name += LETTERS[(seed >> 33) % (sizeof LETTERS - 1)];
  }
  return name;
}

int sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot sync a folder; the rename is then as durable as they make it.
  return error == EINVAL || error == EROFS ? 0 : error;
}

// Gives the new file the permission bits and, where allowed, the owner and group of the file
// it replaces; a new file keeps those of any new file.
void take_attributes(int fd, const std::string& target) {
  struct stat old;
  if (stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  fchmod(fd, old.st_mode & 0777);
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    int ignored = fchown(fd, static_cast<uid_t>(-1), old.st_gid);  // the group, where allowed
    (void)ignored;
  }
}

class PosixReplacement : public Replacement {
 public:
  // `named` tells whether `fd` has the name `temporary` or no name at all.
  PosixReplacement(std::string target, int fd, std::string temporary, int record,
                   ReplaceOptions options)
      : target_(std::move(target)),
        fd_(fd),
        temporary_(std::move(temporary)),
        record_(record),
        options_(options) {}

  ~PosixReplacement() override {
    if (!committed_ && !temporary_.empty()) {
      InterruptsHeld held;
      ::unlink(temporary_.c_str());
      forget_remove_on_interrupt(record_);
    }
    ::close(fd_);
  }

  std::unique_ptr<File> open(int* error) override {
    int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || lseek(fd, 0, SEEK_SET) < 0) {
      *error = errno;
      if (fd >= 0) ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
  }

  int commit() override {
    take_attributes(fd_, target_);
    if (options_.durable && fsync(fd_) != 0) return errno;
    if (temporary_.empty()) {
      if (int error = link_into_place()) return error;
    } else {
      InterruptsHeld held;
      if (::rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
      forget_remove_on_interrupt(record_);
    }
    committed_ = true;
    return options_.durable ? sync_folder(folder_of(target_)) : 0;
  }

  std::string warning() const override {
    struct stat info;
    if (stat(target_.c_str(), &info) != 0 || info.st_nlink < 2) return std::string();
    return "has " + std::to_string(info.st_nlink) +
           " hard links; the new file replaces this name only, the others keep the old one";
  }

 private:
  // An unnamed file gets a temporary name beside the target, which the rename then moves
  // over it: a file cannot be linked over one that exists.
  int link_into_place() {
    std::string proc_path = "/proc/self/fd/" + std::to_string(fd_);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      std::string name = temporary_name(target_, attempt);
      InterruptsHeld held;
      if (linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST) continue;
        return errno;
      }
      if (::rename(name.c_str(), target_.c_str()) != 0) {
        int error = errno;
        ::unlink(name.c_str());
        return error;
      }
      return 0;
    }
    return EEXIST;
  }

  std::string target_;
  int fd_;
  std::string temporary_;  // empty for an unnamed file
  int record_;
  ReplaceOptions options_;
  bool committed_ = false;
};

}  // namespace

std::unique_ptr<File> PosixFileSystem::open_for_reading(const std::string& path, int* error) {
  return open_regular(path, O_RDONLY, error);
}

std::unique_ptr<Replacement> PosixFileSystem::create_replacement(const std::string& target,
                                                                 const ReplaceOptions& options,
                                                                 int* error) {
  std::string resolved = target;
  if (options.follow_links) {
    if (int failure = resolve_links(target, &resolved)) {
      *error = failure;
      return nullptr;
    }
  }
  struct stat existing;
  if (lstat(resolved.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    *error = EISDIR;  // it could never be replaced: say so before anything is written
    return nullptr;
  }
  const std::string folder = folder_of(resolved);
  // An unnamed file leaves nothing behind whatever ends the process; it needs O_TMPFILE
  // from the file system and /proc to be linked into place.
  static const bool proc_mounted = access("/proc/self/fd", X_OK) == 0;
  if (proc_mounted) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<PosixReplacement>(resolved, fd, "", -1, options);
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      *error = errno;
      return nullptr;
    }
  }
  std::string name = resolved + ".XXXXXX";
  InterruptsHeld held;
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  int record = remove_on_interrupt(name);
  // mkstemp makes the file private; a new file gets the permissions of any new file.
  if (fchmod(fd, 0666 & ~current_umask()) != 0) {
    *error = errno;
    ::unlink(name.c_str());
    ::close(fd);
    forget_remove_on_interrupt(record);
    return nullptr;
  }
  return std::make_unique<PosixReplacement>(resolved, fd, name, record, options);
}

std::unique_ptr<FileSystem> make_file_system() { return std::make_unique<PosixFileSystem>(); }

Status read_file_head(const std::string& path, uint64_t limit, std::string* head, uint64_t* size) {
  int error = 0;
  std::unique_ptr<File> file = open_regular(path, O_RDONLY, &error);
  if (!file) return io_error(path, "cannot read", error);
  return read_head(*file, path, limit, head, size);
}

}  // namespace songpack
