#include "io/private_file_posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "io/interrupt.h"
#include "io/path_names.h"

namespace songpack {
namespace {

constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t RANDOM_LETTERS = 6;
constexpr unsigned NAME_ATTEMPTS = 100;

// A name that no other file is likely to have; tried until one is free.
std::string private_name(const std::string& target) {
  static uint64_t seed = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull ^
                         static_cast<uint64_t>(time(nullptr)) ^
                         reinterpret_cast<uintptr_t>(&target);
  std::string name = target + PRIVATE_NAME_INFIX;
  for (size_t i = 0; i < RANDOM_LETTERS; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    name += LETTERS[(seed >> 33) % (sizeof LETTERS - 1)];
  }
  return name;
}

mode_t current_umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A named private file. Its lock is taken without waiting: who holds it first is a run that
// removes leftovers, which then removes this one too, so another name is tried.
bool make_named_file(const std::string& target, PrivateFile* file, int* error) {
  for (unsigned attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    std::string name = private_name(target);
    InterruptsHeld held;
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      *error = errno;
      return false;
    }
    int record = remove_on_interrupt(name);
    // A file system without locks leaves the file unlocked: no run then takes it for a
    // leftover, since none can take its lock either.
    bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    struct stat opened, named;
    bool mine = locked && fstat(fd, &opened) == 0 && lstat(name.c_str(), &named) == 0 &&
                same_file(opened, named);
    if (!mine) {
      ::close(fd);
      forget_remove_on_interrupt(record);
      continue;
    }
    // Made private; it gets the permissions of any new file.
    if (fchmod(fd, 0666 & ~current_umask()) != 0) {
      *error = errno;
      ::unlink(name.c_str());
      ::close(fd);
      forget_remove_on_interrupt(record);
      return false;
    }
    *file = PrivateFile{fd, name, record};
    return true;
  }
  *error = EEXIST;
  return false;
}

}  // namespace

std::string folder_to_open(const std::string& path) {
  const std::string folder = parent_folder(path, Separators::Host);
  return folder.empty() ? "." : folder;
}

bool is_private_name(const std::string& target_name, const std::string& entry) {
  const std::string prefix = target_name + PRIVATE_NAME_INFIX;
  if (entry.size() != prefix.size() + RANDOM_LETTERS || entry.compare(0, prefix.size(), prefix))
    return false;
  for (size_t i = prefix.size(); i < entry.size(); ++i) {
    if (std::strchr(LETTERS, entry[i]) == nullptr || entry[i] == '\0') return false;
  }
  return true;
}

void remove_leftovers(const std::string& target) {
  const std::string folder = folder_to_open(target);
  const std::string name = base_name(target, Separators::Host);
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    if (!is_private_name(name, entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened, named;
    // Only what a run of this user left: a writer that is still at work holds the lock.
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
        opened.st_nlink == 1 && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lstat(path.c_str(), &named) == 0 && same_file(opened, named)) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  closedir(listing);
}

bool make_private_file(const std::string& folder, const std::string& target, bool renamed,
                       PrivateFile* file, int* error) {
  // A file renamed into place has a name for a moment before: what a run left then goes.
  if (renamed) remove_leftovers(target);
  // An unnamed file leaves nothing behind whatever ends the process; it needs O_TMPFILE
  // from the file system and /proc to be linked into place.
  static const bool proc_mounted = access("/proc/self/fd", X_OK) == 0;
  if (proc_mounted) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      flock(fd, LOCK_EX);  // nobody else can reach a file without a name: it cannot wait
      *file = PrivateFile{fd, std::string(), -1};
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      *error = errno;
      return false;
    }
  }
  if (!renamed) remove_leftovers(target);
  return make_named_file(target, file, error);
}

int name_private_file(int fd, const std::string& target, std::string* name) {
  const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  for (unsigned attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    *name = private_name(target);
    if (linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace songpack
