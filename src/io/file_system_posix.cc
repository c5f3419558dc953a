#include "io/file_system_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "io/folder_names.h"
#include "io/in_place_output_posix.h"
#include "io/interrupt.h"
#include "io/path_names.h"
#include "io/platform.h"
#include "io/posix_file.h"
#include "io/private_file_posix.h"

namespace songpack {
namespace {

bool planted(const std::string& path, const struct stat& info);

// Opens without waiting on a FIFO or a device, and keeps only regular files (on which
// O_NONBLOCK changes nothing, so it stays). A link that another user planted in a shared
// folder is not followed: the first open follows no link at all, so that only a link costs
// a look at who made it.
std::unique_ptr<File> open_regular(const std::string& path, int flags, int* error) {
  flags |= O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && planted(path, link)) {
      *error = PLANTED_LINK;
      return nullptr;
    }
    fd = ::open(path.c_str(), flags);
  }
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
  // Its identity comes with it, as identify_input would tell it, so that telling whether an
  // output would overwrite it asks the system nothing more.
  return std::make_unique<PosixFile>(fd, static_cast<uint64_t>(info.st_dev),
                                     static_cast<uint64_t>(info.st_ino), S_ISCHR(info.st_mode));
}

// Whether another user planted `path` in a folder that everybody may write but only owners
// may change, as the kernel's protected_symlinks rule has it: such a link is never followed,
// such a FIFO or device never written into.
bool planted(const std::string& path, const struct stat& info) {
  struct stat folder;
  if (stat(folder_to_open(path).c_str(), &folder) != 0) return true;
  bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return shared && info.st_uid != geteuid() && info.st_uid != folder.st_uid;
}

// Where a path leads through the symbolic links that may be followed.
struct Resolved {
  std::string path;
  // `path` is a link whose target has no path of its own (/proc/self/fd/1 to a pipe): the
  // system follows it, but its text names nothing.
  bool opaque_link = false;
};

// The file that `path` leads to through symbolic links that may be followed; `path` itself
// when it is none or does not exist. Fails with ELOOP on a circle of links.
int resolve_links(const std::string& path, Resolved* resolved) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || planted(current, info)) {
      *resolved = Resolved{current, false};
      return 0;
    }
    std::string target(PATH_MAX, '\0');
    ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return errno;
    if (static_cast<size_t>(length) >= target.size()) return ENAMETOOLONG;
    target.resize(static_cast<size_t>(length));
    std::string next = target[0] == '/' || current.find('/') == std::string::npos
                           ? target
                           : folder_to_open(current) + "/" + target;
    // A link that leads somewhere without naming it ("pipe:[1234]"): the system's own view
    // of what it leads to is all there is.
    if (lstat(next.c_str(), &info) != 0 && stat(current.c_str(), &info) == 0) {
      *resolved = Resolved{current, true};
      return 0;
    }
    current = next;
  }
  return ELOOP;
}

// What stands at a resolved target, as a replacement of it sees it. Returns false when
// nothing does.
bool target_status(const Resolved& resolved, struct stat* info) {
  return (resolved.opaque_link ? stat : lstat)(resolved.path.c_str(), info) == 0;
}

int resolve_target(const std::string& target, const ReplaceOptions& options, Resolved* resolved) {
  *resolved = Resolved{target, false};
  return options.follow_links ? resolve_links(target, resolved) : 0;
}

// The descriptor of this process that an opaque link such as /proc/self/fd/1 or /dev/fd/1
// stands for, or -1.
int descriptor_behind(const Resolved& resolved, const struct stat& info) {
  if (!resolved.opaque_link) return -1;
  const std::string name = base_name(resolved.path, Separators::Host);
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  int fd = std::stoi(name);
  struct stat open_file;
  bool same = fstat(fd, &open_file) == 0 && open_file.st_dev == info.st_dev &&
              open_file.st_ino == info.st_ino;
  return same ? fd : -1;
}

bool written_in_place(const struct stat& info) {
  return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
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
// it replaces; a new file keeps those of any new file, and so does one that replaces a link
// that is not followed: what the link leads to lends it nothing.
void take_attributes(int fd, const std::string& target) {
  struct stat old;
  if (lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  fchmod(fd, old.st_mode & 0777);
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    int ignored = fchown(fd, static_cast<uid_t>(-1), old.st_gid);  // the group, where allowed
    (void)ignored;
  }
}

// Puts the private file `file` where nothing stands at `target`: fails with EEXIST where
// anything does, and changes nothing then.
int place_where_free(PrivateFile& file, const std::string& target) {
  if (file.name.empty()) {
    // An unnamed file is linked in place at once: a link is never made over a name.
    const std::string proc_path = "/proc/self/fd/" + std::to_string(file.fd);
    return linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
  }
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, file.name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A second link, then the private name goes; where files cannot have two links (FAT), a
  // look first, which the folder's lock makes safe from other imports.
  if (::link(file.name.c_str(), target.c_str()) == 0) {
    ::unlink(file.name.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
  struct stat there;
  if (lstat(target.c_str(), &there) == 0) return EEXIST;
  return ::rename(file.name.c_str(), target.c_str()) == 0 ? 0 : errno;
}

class PosixReplacement : public Replacement {
 public:
  PosixReplacement(std::string target, PrivateFile file, ReplaceOptions options)
      : target_(std::move(target)), file_(std::move(file)), options_(options) {}

  ~PosixReplacement() override {
    if (!committed_ && !file_.name.empty()) {
      InterruptsHeld held;
      ::unlink(file_.name.c_str());
      forget_remove_on_interrupt(file_.record);
    }
    ::close(file_.fd);  // and with it the lock
  }

  std::unique_ptr<File> open(int* error) override { return duplicate_from_start(file_.fd, error); }

  int commit() override {
    prepare();
    if (options_.durable && !synced_ && fsync(file_.fd) != 0) return errno;
    {
      InterruptsHeld held;
      if (options_.keep_existing) {
        if (int error = place_where_free(file_, target_)) return error;
      } else {
        // An unnamed file gets a name beside the target, which the rename then moves over
        // it: a file cannot be linked over one that exists.
        if (file_.name.empty()) {
          if (int error = name_private_file(file_.fd, target_, &file_.name)) {
            file_.name.clear();
            return error;
          }
        }
        if (::rename(file_.name.c_str(), target_.c_str()) != 0) return errno;
      }
      forget_remove_on_interrupt(file_.record);
    }
    committed_ = true;
    return options_.durable ? sync_folder(folder_to_open(target_)) : 0;
  }

  bool in_place() const override { return committed_; }

  int take_back() override {
    if (!committed_ || !options_.keep_existing) return EINVAL;
    struct stat mine, there;
    // Only the file put there, not one that has taken its place since.
    if (fstat(file_.fd, &mine) != 0) return errno;
    if (lstat(target_.c_str(), &there) != 0) return errno;
    if (there.st_dev != mine.st_dev || there.st_ino != mine.st_ino) return EEXIST;
    if (::unlink(target_.c_str()) != 0) return errno;
    committed_ = false;
    file_.name.clear();
    return 0;
  }

  std::string warning() const override {
    // The file the rename replaces: a link that is not followed is replaced itself, and what
    // it leads to keeps its links.
    struct stat info;
    if (lstat(target_.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink < 2) {
      return std::string();
    }
    return "has " + std::to_string(info.st_nlink) +
           " hard links; the new file replaces this name only, the others keep the old one";
  }

  /// The file's attributes are those it will keep, so that a sync writes them too.
  int prepared_descriptor() {
    prepare();
    return file_.fd;
  }
  void mark_synced() { synced_ = true; }
  const std::string& target() const { return target_; }

 private:
  void prepare() {
    if (prepared_) return;
    take_attributes(file_.fd, target_);
    prepared_ = true;
  }

  std::string target_;
  PrivateFile file_;
  ReplaceOptions options_;
  bool prepared_ = false;
  bool synced_ = false;
  bool committed_ = false;
};

FileIdentity identity_of(const std::string& path, const struct stat* info) {
  FileIdentity identity;
  if (info != nullptr) {
    identity.kind = FileIdentity::Kind::File;
    identity.device = static_cast<uint64_t>(info->st_dev);
    identity.inode = static_cast<uint64_t>(info->st_ino);
    identity.character_device = S_ISCHR(info->st_mode);
    return identity;
  }
  struct stat folder;
  if (stat(folder_to_open(path).c_str(), &folder) == 0) {
    identity.kind = FileIdentity::Kind::Folder;
    identity.device = static_cast<uint64_t>(folder.st_dev);
    identity.inode = static_cast<uint64_t>(folder.st_ino);
    identity.name = base_name(path, Separators::Host);
    return identity;
  }
  identity.name = plain_path(path);
  return identity;
}

}  // namespace

std::unique_ptr<File> PosixFileSystem::open_for_reading(const std::string& path, int* error) {
  return open_regular(path, O_RDONLY, error);
}

std::unique_ptr<Replacement> PosixFileSystem::create_replacement(const std::string& target,
                                                                 const ReplaceOptions& options,
                                                                 int* error) {
  Resolved resolved;
  if (int failure = resolve_target(target, options, &resolved)) {
    *error = failure;
    return nullptr;
  }
  // Said before anything is written: what could never be replaced nor written into.
  struct stat info;
  const bool exists = target_status(resolved, &info);
  // A link that would be followed, were it not planted: the run is not to write where the
  // planter meant, nor to put its own file in the link's place.
  if (exists && options.follow_links && S_ISLNK(info.st_mode) && !resolved.opaque_link &&
      planted(resolved.path, info)) {
    *error = PLANTED_LINK;
    return nullptr;
  }
  if (exists && S_ISDIR(info.st_mode)) {
    *error = EISDIR;
    return nullptr;
  }
  if (exists && (S_ISSOCK(info.st_mode) || S_ISBLK(info.st_mode))) {
    *error = NOT_WRITTEN_IN_PLACE;
    return nullptr;
  }
  PrivateFile file;
  if (exists && written_in_place(info)) {
    // A device's folder (/dev) is no place for files: the bytes wait among temporary ones.
    const std::string folder = temporary_folder();
    if (!make_private_file(folder, folder + "/" + base_name(resolved.path, Separators::Host), false,
                           &file, error)) {
      return nullptr;
    }
    const int refusal = !resolved.opaque_link && planted(resolved.path, info) ? EPERM : 0;
    return make_in_place_output(resolved.path, std::move(file), refusal,
                                descriptor_behind(resolved, info));
  }
  // A file put where nothing stands is linked there unnamed, never renamed.
  if (!make_private_file(folder_to_open(resolved.path), resolved.path, !options.keep_existing,
                         &file, error)) {
    return nullptr;
  }
  return std::make_unique<PosixReplacement>(resolved.path, std::move(file), options);
}

bool PosixFileSystem::writes_in_place(const std::string& target, const ReplaceOptions& options) {
  Resolved resolved;
  struct stat info;
  return resolve_target(target, options, &resolved) == 0 && target_status(resolved, &info) &&
         written_in_place(info);
}

FileIdentity PosixFileSystem::identify_input(const std::string& path) {
  struct stat info;
  return identity_of(path, stat(path.c_str(), &info) == 0 ? &info : nullptr);
}

FileIdentity PosixFileSystem::identify_output(const std::string& target,
                                              const ReplaceOptions& options) {
  Resolved resolved;
  if (resolve_target(target, options, &resolved) != 0) resolved = Resolved{target, false};
  struct stat info;
  return identity_of(resolved.path, target_status(resolved, &info) ? &info : nullptr);
}

FileIdentity PosixFileSystem::identify_standard_output() {
  struct stat info;
  if (fstat(STDOUT_FILENO, &info) != 0) return FileSystem::identify_standard_output();
  return identity_of("", &info);
}

std::unique_ptr<FileSystem> make_file_system() { return std::make_unique<PosixFileSystem>(); }

Status read_file_head(const std::string& path, uint64_t limit, std::string* head, uint64_t* size) {
  int error = 0;
  std::unique_ptr<File> file = open_regular(path, O_RDONLY, &error);
  if (!file) return io_error(path, "cannot read", error);
  return read_head(*file, path, limit, head, size);
}

int PosixFileSystem::list_folder(const std::string& folder, std::vector<std::string>* names) {
  return read_folder_names(folder, names);
}

std::string PosixFileSystem::absolute_path(const std::string& path) {
  return songpack::absolute_path(path);
}

int PosixFileSystem::make_folder(const std::string& folder) {
  return songpack::make_folder(folder);
}

int PosixFileSystem::remove_folder(const std::string& folder) {
  return ::rmdir(host_path(folder).c_str()) == 0 ? 0 : errno;
}

namespace {

class PosixFolderLock : public FolderLock {
 public:
  explicit PosixFolderLock(int fd) : fd_(fd) {}
  ~PosixFolderLock() override { ::close(fd_); }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FolderLock> PosixFileSystem::lock_folder(const std::string& folder, bool wait,
                                                         int* error) {
  const std::string path = folder.empty() ? "." : host_path(folder);
  for (;;) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    int failure = 0;
    do {
      failure = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0 ? 0 : errno;
    } while (failure == EINTR);  // a stop and a continuation, say
    // A file system without locks (some network ones) leaves the runs without turns.
    const bool no_locks =
        failure == ENOLCK || failure == EOPNOTSUPP || failure == EINVAL || failure == EBADF;
    if (failure != 0 && !no_locks) {
      *error = failure;
      ::close(fd);
      return nullptr;
    }
    // The folder waited on may have gone, or another have taken its name, meanwhile.
    struct stat held, named;
    if (fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0) {
      *error = errno;
      ::close(fd);
      return nullptr;
    }
    if (held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return std::make_unique<PosixFolderLock>(fd);
    }
    ::close(fd);
  }
}

namespace {

class PosixInterruptHold : public InterruptHold {
  InterruptsHeld held_;
};

}  // namespace

std::unique_ptr<InterruptHold> PosixFileSystem::hold_interrupts() {
  return std::make_unique<PosixInterruptHold>();
}

int PosixFileSystem::sync_files(const std::vector<Replacement*>& batch) {
  // Files of one file system are synced by one call where the system has it: a sync of
  // each would wait for the disk once a file.
  std::vector<std::pair<dev_t, int>> descriptors;
  for (Replacement* replacement : batch) {
    auto* file = dynamic_cast<PosixReplacement*>(replacement);
    if (file == nullptr) continue;  // written in place, not renamed: nothing to make last
    int fd = file->prepared_descriptor();
    struct stat info;
    if (fstat(fd, &info) != 0) return errno;
    descriptors.emplace_back(info.st_dev, fd);
  }
  std::set<dev_t> synced;
  for (const auto& [device, fd] : descriptors) {
#ifdef __linux__
    if (synced.count(device) != 0) continue;
    if (syncfs(fd) == 0) {
      synced.insert(device);
      continue;
    }
    if (errno != ENOSYS) return errno;
#endif
    if (fdatasync(fd) != 0) return errno;
  }
  for (Replacement* replacement : batch) {
    if (auto* file = dynamic_cast<PosixReplacement*>(replacement)) file->mark_synced();
  }
  return 0;
}

int PosixFileSystem::sync_folders(const std::vector<Replacement*>& batch) {
  std::set<std::string> folders;
  for (Replacement* replacement : batch) {
    auto* file = dynamic_cast<PosixReplacement*>(replacement);
    if (file == nullptr || !file->in_place()) continue;
    if (!folders.insert(folder_to_open(file->target())).second) continue;
    if (int error = sync_folder(folder_to_open(file->target()))) return error;
  }
  return 0;
}

}  // namespace songpack
