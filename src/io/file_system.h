// The file operations the tool needs, behind an interface so that the build driver and the
// extraction run on an in-memory fake in tests as well as on the real disk.
//
// Errors are errno values (0 for success); the fake uses the same values so that messages
// read alike in both.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/path_names.h"
#include "io/status.h"

namespace songpack {

struct FileIdentity;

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
  /// As read and write, at `offset`; the position is left where it may be. Where the system
  /// reads and writes at an offset in one call, no seek is made.
  virtual long read_at(char* dest, size_t n, uint64_t offset, int* error) {
    if (int failure = seek(offset)) {
      *error = failure;
      return -1;
    }
    return read(dest, n, error);
  }
  virtual int write_at(const char* src, size_t n, uint64_t offset) {
    if (int failure = seek(offset)) return failure;
    return write(src, n);
  }
  /// Cuts the file to `bytes`; the position stays. Returns 0 or an errno value.
  virtual int truncate(uint64_t bytes) = 0;
  /// Releases the file. Returns 0 or the errno value of the failure. Called at most once.
  virtual int close() = 0;
  /// The file as FileSystem::identify_input tells it, where the handle knows that without
  /// asking the system again; false where it does not.
  virtual bool identity(FileIdentity* /*identity*/) const { return false; }
};

/// A new file that takes the place of `target` only when committed. Until then `target`
/// stays as it was; a replacement that is never committed is removed, also when the
/// process is ended by a signal. The file is created once and kept open: it is never opened
/// again by name, so nobody can swap another file in for it.
class Replacement {
 public:
  virtual ~Replacement() = default;
  /// A new handle on the file, for reading and writing from byte 0, without truncating it.
  virtual std::unique_ptr<File> open(int* error) = 0;
  /// Puts the file in place of the target, atomically. Returns 0 or an errno value; after a
  /// failure, in_place() tells whether the file took the target's place all the same, and only
  /// what followed failed (the folder's sync, which makes the new name last).
  virtual int commit() = 0;
  /// Whether commit() put the file in place.
  virtual bool in_place() const { return false; }
  /// Takes a file that a commit with `keep_existing` put in place away again, unless another
  /// file has taken its name since. Returns 0 or an errno value.
  virtual int take_back() { return ENOTSUP; }
  /// What replacing will change beyond the target's contents, said before it happens; empty
  /// when nothing.
  virtual std::string warning() const { return std::string(); }
  /// Whether commit() writes the file's bytes into the target, a character device or a FIFO,
  /// as `cp` does, instead of renaming the file over it.
  virtual bool writes_in_place() const { return false; }
};

/// How a replacement is put in place.
struct ReplaceOptions {
  /// Written to the disk before it replaces the target, and the folder after, so that a
  /// power cut leaves the old file or the new one.
  bool durable = true;
  /// Where the target is a symbolic link, the file it leads to is replaced and the link kept;
  /// otherwise the link itself is replaced. A link that another user planted in a shared
  /// folder (one with the sticky bit that everybody may write) is never followed.
  bool follow_links = true;
  /// Put in place only where nothing stands: commit() then fails with EEXIST where a file (or
  /// a link, or anything else) has come, and leaves it as it is.
  bool keep_existing = false;
};

/// A lock that the runs which change a folder's files take in turns; held while it lives.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

/// Interrupts (Ctrl+C, a hang-up, SIGTERM) held back while it lives: one that comes meanwhile
/// ends the tool, as ever, once it goes, so that the work between is done whole.
class InterruptHold {
 public:
  virtual ~InterruptHold() = default;
};

/// A file as the system knows it: its device and inode where it exists, else the folder it
/// would be made in and its name there, else (no such folder) its path made plain.
struct FileIdentity {
  enum class Kind { File, Folder, Path } kind = Kind::Path;
  uint64_t device = 0;
  uint64_t inode = 0;
  std::string name;  // the name in the folder, or the plain path
  /// A character device, which takes any number of writers (/dev/null).
  bool character_device = false;

  bool operator==(const FileIdentity& other) const {
    return kind == other.kind && device == other.device && inode == other.inode &&
           name == other.name;
  }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Whether '\\' separates folders in the paths this system opens, as '/' does (Windows).
  virtual bool backslash_separates_folders() const { return false; }
  /// Opens an existing regular file for reading, without waiting on what is not one: a
  /// directory is refused with EISDIR, a FIFO or a device with NOT_A_REGULAR_FILE.
  virtual std::unique_ptr<File> open_for_reading(const std::string& path, int* error) = 0;
  /// Starts a replacement of `target`. A folder is refused with EISDIR, a socket or a block
  /// device with NOT_WRITTEN_IN_PLACE; a character device or a FIFO is never replaced but
  /// written into in place when the replacement is committed.
  virtual std::unique_ptr<Replacement> create_replacement(const std::string& target,
                                                          const ReplaceOptions& options,
                                                          int* error) = 0;
  /// Whether a replacement of `target` would write into it in place (see Replacement).
  virtual bool writes_in_place(const std::string& target, const ReplaceOptions& options) {
    (void)target;
    (void)options;
    return false;
  }
  /// The file that reading `path` reads, to tell whether two paths name one file. The
  /// default tells files apart by their paths alone, as do identify_output's.
  virtual FileIdentity identify_input(const std::string& path);
  /// The file that a replacement of `target` replaces or writes into.
  virtual FileIdentity identify_output(const std::string& target, const ReplaceOptions& options);
  /// The file that standard output writes to, to tell whether it is one that the run reads.
  /// The default, for a run whose output is no file, is a character device, which is never
  /// such a file.
  virtual FileIdentity identify_standard_output();
  /// The names in `folder`, sorted, for the hints about a name that was not found. Returns 0
  /// or an errno value; ENOSYS where the file system cannot tell.
  virtual int list_folder(const std::string& folder, std::vector<std::string>* names);
  /// `path` as an absolute path in the system's form, for a message that says where a run
  /// looked; `path` itself where the file system cannot tell.
  virtual std::string absolute_path(const std::string& path);
  /// Makes `folder` in a folder that is there. Returns 0 or an errno value (EEXIST when it is
  /// there already); ENOSYS where the file system cannot.
  virtual int make_folder(const std::string& folder);
  /// Removes `folder` when it is empty. Returns 0 or an errno value.
  virtual int remove_folder(const std::string& folder);
  /// Takes the lock of `folder`, which is there: at once, or when `wait`, once no other run
  /// holds it. Null with the errno value in `*error`: EWOULDBLOCK when another run holds it and
  /// `wait` is false, ENOENT when the folder is not there (or went while the run waited). The
  /// default lock, for files that one run alone reaches, is always free.
  virtual std::unique_ptr<FolderLock> lock_folder(const std::string& folder, bool wait, int* error);
  /// Holds the interrupts back while the hold lives. The default holds nothing, for files that
  /// no interrupt can leave half changed.
  virtual std::unique_ptr<InterruptHold> hold_interrupts();
  /// Writes the files of `batch`, replacements made without `durable`, to the disk, as a
  /// durable commit writes each of them but in as few steps as the system allows. Returns 0
  /// or an errno value.
  virtual int sync_files(const std::vector<Replacement*>& batch);
  /// Makes the names that committing `batch` gave last: syncs each folder they are in, once.
  /// Returns 0 or an errno value.
  virtual int sync_folders(const std::vector<Replacement*>& batch);
};

/// Commits `replacement`; a failure names `name`: "cannot replace", or "cannot write" for
/// one written in place, or, when only the folder's sync failed, that the file is in place
/// but may not survive a power cut; `*placed` (when given) tells which.
Status commit_replacement(Replacement& replacement, const std::string& name,
                          bool* placed = nullptr);

/// The message for `name`, in place, whose folder could not be synced with `error`.
Status in_place_but_not_synced(const std::string& name, int error);

/// Reads at most `limit` bytes of the open `file` into `*head` and its size into `*size`; a
/// failure names `path`.
Status read_head(File& file, const std::string& path, uint64_t limit, std::string* head,
                 uint64_t* size);

/// Makes `folder` and the folders it is in that are not there, as mkdir -p does; `*made`
/// gets each one made, outermost first. Stops at the first that cannot be made.
Status make_folders(FileSystem& files, const std::string& folder, std::vector<std::string>* made);

}  // namespace songpack
