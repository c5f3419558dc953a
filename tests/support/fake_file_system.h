// The tests' file system: the page's files in memory (io/memory_file_system.h), which behave
// as the disk's do, under a layer that injects faults per path and records every effect. A
// replacement's file lies beside its target as "TARGET.tmpN" until it is committed, as on a
// system that names its private files, so that a test sees what it holds and that it goes.
// Unlike the disk, a file is made in a folder that is not there, and the folders on its way
// with it: the tests name files in folders they never made.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "io/console.h"
#include "io/file_system.h"
#include "io/memory_file_system.h"

namespace songpack {

class FakeFileSystem : public FileSystem {
 public:
  /// Adds or replaces a file, making the folders on its way. Returns false, changing nothing,
  /// where no file can be (MemoryFileSystem::put).
  bool create(const std::string& path, const std::string& contents) {
    return memory_.put(path, contents);
  }
  bool exists(const std::string& path) const { return memory_.find(path) != nullptr; }
  /// The bytes of the file at `path`, which must be there (std::out_of_range otherwise),
  /// valid until the file is replaced or removed.
  const std::string& contents(const std::string& path) const;
  /// The bytes of the file at `path`, or null when there is none.
  const std::string* find(const std::string& path) const { return memory_.find(path); }
  /// Every file's path, in byte order, replacements' files among them.
  std::vector<std::string> paths() const { return memory_.paths(); }
  /// The files beneath the faults.
  MemoryFileSystem& memory() { return memory_; }

  std::unique_ptr<File> open_for_reading(const std::string& path, int* error) override;
  std::unique_ptr<Replacement> create_replacement(const std::string& target,
                                                  const ReplaceOptions& options,
                                                  int* error) override;
  int list_folder(const std::string& folder, std::vector<std::string>* names) override {
    return memory_.list_folder(folder, names);
  }
  std::string absolute_path(const std::string& path) override {
    return path.empty() ? WORKING_FOLDER : WORKING_FOLDER + "/" + path;
  }
  /// Where absolute_path() puts the working folder.
  const std::string WORKING_FOLDER = "/home/user/songs";

  std::unique_ptr<FolderLock> lock_folder(const std::string& folder, bool wait,
                                          int* error) override;
  std::unique_ptr<InterruptHold> hold_interrupts() override;
  int sync_files(const std::vector<Replacement*>& batch) override;
  int sync_folders(const std::vector<Replacement*>& batch) override;
  int make_folder(const std::string& folder) override;
  int remove_folder(const std::string& folder) override;

  /// Opens `path` for reading and writing, empty, for tests of ByteFile.
  std::unique_ptr<File> create_file(const std::string& path, int* error);

  /// Every read of these paths returns at most this many bytes (default: no limit).
  size_t max_read_size_ = 0;
  /// Opening these paths fails with the given errno value. The faults of a replacement's file
  /// are keyed by its target.
  std::map<std::string, int> open_errors_;
  /// Starting a replacement of these targets fails with the given errno value.
  std::map<std::string, int> replace_errors_;
  /// Committing a replacement of these targets fails with the given errno value.
  std::map<std::string, int> commit_errors_;
  /// Reading these paths fails with the given errno value once this many bytes are read.
  std::map<std::string, std::pair<size_t, int>> read_errors_;
  /// Writing these paths fails with the given errno value once they would exceed the size.
  std::map<std::string, std::pair<size_t, int>> write_limits_;
  /// Closing these paths fails with the given errno value.
  std::map<std::string, int> close_errors_;
  /// Called when a file is opened for reading, to change files behind the tool's back.
  std::map<std::string, std::function<void()>> on_open_;

  std::vector<std::string> files_read_;
  std::vector<std::string> files_created_;
  /// Each commit, as "target" or "target (durable)", in order.
  std::vector<std::string> commits_;
  /// The steps of batches, in order: "sync N files", "hold", "place TARGET", "take back
  /// TARGET", "sync folders", "release", "lock FOLDER", "unlock FOLDER", "make FOLDER",
  /// "remove FOLDER".
  std::vector<std::string> steps_;
  /// The errno value sync_files and sync_folders fail with (0: none).
  int sync_error_ = 0;
  int folder_sync_error_ = 0;
  /// Called just before a replacement of these targets is committed, to make a file come.
  std::map<std::string, std::function<void()>> before_commit_;
  /// Folders whose lock another run holds: taken at once only once it lets go, which it does
  /// when a run waits for it.
  std::set<std::string> locked_folders_;
  /// What create_replacement's warning() says for these targets.
  std::map<std::string, std::string> replace_warnings_;

 private:
  /// Makes `path` empty and opens it for reading and writing. The folders on its way are made
  /// as create() makes them, for tests that write files in folders they never made.
  std::unique_ptr<File> new_file(const std::string& path, int* error);

  MemoryFileSystem memory_;
  int next_temporary_ = 0;
};

/// Records what the driver prints and reports.
class FakeConsole : public Console {
 public:
  void print_text(std::string_view bytes, bool line_break) override {
    output_ += bytes;
    if (line_break) output_ += "\r\n";
  }
  void wait_for_key() override { ++key_waits_; }
  void report(std::string_view message) override { messages_.emplace_back(message); }
  void write_output(std::string_view bytes) override { data_ += bytes; }
  void write_error_line(std::string_view line) override { error_lines_.emplace_back(line); }
  int output_error() const override { return 0; }
  bool window_of_its_own() const override { return own_window_; }

  bool own_window_ = false;
  std::string output_;
  std::string data_;  // written as data, not text
  std::vector<std::string> error_lines_;
  std::vector<std::string> messages_;
  int key_waits_ = 0;
};

}  // namespace songpack
