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
  bool writes_in_place(const std::string& target, const ReplaceOptions& options) override;
  FileIdentity identify_input(const std::string& path) override;
  FileIdentity identify_output(const std::string& target, const ReplaceOptions& options) override;
  FileIdentity identify_standard_output() override;
  int list_folder(const std::string& folder, std::vector<std::string>* names) override;
  std::string absolute_path(const std::string& path) override;
  int make_folder(const std::string& folder) override;
  int remove_folder(const std::string& folder) override;
  std::unique_ptr<FolderLock> lock_folder(const std::string& folder, bool wait,
                                          int* error) override;
  std::unique_ptr<InterruptHold> hold_interrupts() override;
  int sync_files(const std::vector<Replacement*>& batch) override;
  int sync_folders(const std::vector<Replacement*>& batch) override;
};

}  // namespace songpack
