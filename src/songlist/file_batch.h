// Files written as one: each into a private file beside its target first, all of them then
// written to the disk at once (FileSystem::sync_files: one sync where the system has it, not
// one a file), and put in place only once every one of them is whole and lasting, with the
// interrupts held, so that a failure or a signal leaves every target as it was or the batch
// done. Files meant for names where nothing stands are put there first, and never take the
// place of a file that has come meanwhile; the rest follow in the order they were added. The
// folders are synced once, at the end.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_system.h"
#include "io/status.h"

namespace songpack {

/// What putting a batch in place came to.
struct BatchOutcome {
  /// Ok; or what failed; or, when committed, what may not last (a folder's sync failed).
  Status status = Status::ok();
  /// Every file is in place.
  bool committed = false;
  /// A file meant for a free name whose name a file has taken meanwhile, left as it is: the
  /// batch then put nothing in place.
  std::string taken;
  /// The files in place though the batch failed: those that replaced a file, which cannot be
  /// taken back. The files meant for free names are taken back.
  std::vector<std::string> left;
};

class FileBatch {
 public:
  explicit FileBatch(FileSystem& files) : files_(files) {}

  /// Writes `bytes` into a private file that is to take the place of `path`, or, with
  /// `where_free`, to stand where nothing stands. Returns the failure, naming `path`; then
  /// nothing of the batch should be put in place.
  Status add(const std::string& path, std::string_view bytes, bool where_free = false);

  /// Writes every file added to the disk. Returns the failure; then nothing should be put in
  /// place.
  Status sync();

  /// Puts the files in place, holding the interrupts back, and syncs their folders. The
  /// files not put in place go when the batch does.
  BatchOutcome place();

 private:
  struct Pending {
    std::string path;
    std::unique_ptr<Replacement> replacement;
    bool where_free;
  };

  FileSystem& files_;
  std::vector<Pending> pending_;
};

}  // namespace songpack
