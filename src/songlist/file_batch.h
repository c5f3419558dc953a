// Files written as one: each into a private file beside its target first, and put in place
// only once every one of them is whole, so that a failure while writing leaves every target
// as it was. What each file holds goes through io/file_system.h's replacements, which
// write_whole_file (whole_file.h) uses for one file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/file_system.h"
#include "io/status.h"

namespace songpack {

class FileBatch {
 public:
  explicit FileBatch(FileSystem& files) : files_(files) {}

  /// Writes `bytes` into a private file that is to take the place of `path`. Returns the
  /// failure, naming `path`; then nothing of the batch should be committed.
  Status add(const std::string& path, std::string_view bytes);

  /// Puts the files in place, in the order they were added, up to the first failure, which
  /// it returns; the paths put in place are in `*committed`. The files not put in place go
  /// when the batch does.
  Status commit(std::vector<std::string>* committed);

 private:
  FileSystem& files_;
  std::vector<std::pair<std::string, std::unique_ptr<Replacement>>> pending_;
};

}  // namespace songpack
