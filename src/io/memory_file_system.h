// Files held in memory, for a run of the tools where there is no disk: the page for browsers
// packs and reads its libraries here. It behaves as the POSIX file system does for the
// operations the tools use, with the same errno values, so that messages read alike. The
// tests' file system injects its faults over it.
//
// Paths are taken as the POSIX layer takes paths relative to the working folder: "//" and
// "." parts count for nothing and ".." leaves the folder before it. A folder is there while
// a file or a folder lies below it; one that make_folder() made, or that rename() took a file
// out of, stays until remove_folder() removes it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "io/file_system.h"

namespace songpack {

class MemoryFileSystem : public FileSystem {
 public:
  /// Adds `path` holding `bytes`, or replaces what it held. Returns false, changing nothing,
  /// when `path` leads out of the working folder, names a folder, or lies below a file.
  bool put(const std::string& path, std::string bytes);
  /// Removes the file at `path`. Returns false when there was none.
  bool remove(const std::string& path);
  /// Removes every file and folder.
  void clear() {
    files_.clear();
    folders_.clear();
  }
  /// The bytes of the file at `path`, or null when there is none.
  const std::string* find(const std::string& path) const;
  /// Every file's path, in byte order.
  std::vector<std::string> paths() const;

  /// A handle that reads; writing through it fails with EBADF, as on a file opened O_RDONLY.
  std::unique_ptr<File> open_for_reading(const std::string& path, int* error) override;
  /// Opens the file at `path` for reading and writing from byte 0, as open(2) with O_RDWR.
  std::unique_ptr<File> open_for_update(const std::string& path, int* error);
  /// Opens `path` for reading and writing, made where it is not there and cut to nothing
  /// where it is, as open(2) with O_RDWR | O_CREAT | O_TRUNC.
  std::unique_ptr<File> create_file(const std::string& path, int* error);
  /// Moves the file at `from` to `to`, in place of the file there, as rename(2) does; handles
  /// open on it follow it. Returns 0 or an errno value. Folders are not moved here: ENOTSUP.
  int rename(const std::string& from, const std::string& to);
  /// The names of the files and folders in `folder`, sorted, as a real folder lists them.
  int list_folder(const std::string& folder, std::vector<std::string>* names) override;
  /// Makes `folder` as mkdir(2) does; it is there, empty, until remove_folder() removes it.
  int make_folder(const std::string& folder) override;
  /// Removes `folder`, which must be empty, as rmdir(2) does.
  int remove_folder(const std::string& folder) override;
  /// The new file is private until committed; `options` change nothing here, where there are
  /// neither links nor power cuts.
  std::unique_ptr<Replacement> create_replacement(const std::string& target,
                                                  const ReplaceOptions& options,
                                                  int* error) override;

  /// The file's bytes, shared with the handles open on them.
  using Bytes = std::shared_ptr<std::string>;

 private:
  /// Where `path` leads: its normal form, or 0 with the errno value of opening it.
  int resolve(const std::string& path, std::string* key) const;
  bool is_folder(const std::string& key) const;
  /// Whether a file or a folder lies below the folder whose key is `key`.
  bool holds_anything(const std::string& key) const;
  /// Where a file that is not there yet would be made: its normal form, when its folder is
  /// there; otherwise the errno value.
  int new_file(const std::string& path, std::string* key) const;

  friend class MemoryReplacement;
  std::map<std::string, Bytes> files_;
  /// The folders that stay when empty: made by make_folder(), or left by rename(); in normal
  /// form.
  std::set<std::string> folders_;
};

/// `path` in the normal form MemoryFileSystem keys its files by: no "//", no "." parts, ".."
/// parts applied, no slash at either end. Empty when it names the working folder itself or
/// leads out of it.
std::string normal_path(const std::string& path);

}  // namespace songpack
