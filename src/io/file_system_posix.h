// The real file system, through POSIX calls.
#pragma once

#include "io/file_system.h"
#include "io/status.h"

namespace songpack {

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> open_for_reading(const std::string& path, int* error) override;
  std::unique_ptr<Replacement> create_replacement(const std::string& target,
                                                  const ReplaceOptions& options,
                                                  int* error) override;
};

/// Reads at most `limit` bytes of the regular file `path` into `*head` and its size into
/// `*size`, without waiting on a FIFO or a device, which are refused as not regular files.
Status read_file_head(const std::string& path, uint64_t limit, std::string* head, uint64_t* size);

}  // namespace songpack
