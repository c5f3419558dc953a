#include "support/fake_file_system.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace songpack {
namespace {

// A handle on a file in memory, with the faults of one path.
class FakeFile : public File {
 public:
  // `faults` is the path whose injected faults apply.
  FakeFile(FakeFileSystem& fs, std::unique_ptr<File> file, std::string faults)
      : fs_(fs), file_(std::move(file)), faults_(std::move(faults)) {}

  long read(char* dest, size_t n, int* error) override {
    auto fault = fs_.read_errors_.find(faults_);
    if (fault != fs_.read_errors_.end() && position_ >= fault->second.first) {
      *error = fault->second.second;
      return -1;
    }
    if (fs_.max_read_size_ > 0) n = std::min(n, fs_.max_read_size_);
    if (fault != fs_.read_errors_.end()) n = std::min(n, fault->second.first - position_);
    const long count = file_->read(dest, n, error);
    if (count > 0) position_ += static_cast<size_t>(count);
    return count;
  }

  int write(const char* src, size_t n) override {
    auto limit = fs_.write_limits_.find(faults_);
    if (limit != fs_.write_limits_.end() && position_ + n > limit->second.first) {
      return limit->second.second;
    }
    const int error = file_->write(src, n);
    if (error == 0) position_ += n;
    return error;
  }

  int size(uint64_t* bytes) override { return file_->size(bytes); }

  int seek(uint64_t offset) override {
    const int error = file_->seek(offset);
    if (error == 0) position_ = static_cast<size_t>(offset);
    return error;
  }

  int truncate(uint64_t bytes) override { return file_->truncate(bytes); }

  int close() override {
    const int error = file_->close();
    auto fault = fs_.close_errors_.find(faults_);
    return fault == fs_.close_errors_.end() ? error : fault->second;
  }

 private:
  FakeFileSystem& fs_;
  std::unique_ptr<File> file_;
  std::string faults_;
  size_t position_ = 0;
};

// Whether something stands at `path`: a file or a folder.
bool taken(MemoryFileSystem& files, const std::string& path) {
  std::vector<std::string> names;
  return files.find(path) != nullptr || files.list_folder(path, &names) == 0;
}

// A replacement built as a system that names its private files builds one: a file beside
// the target, renamed over it on commit, removed when never committed.
class FakeReplacement : public Replacement {
 public:
  FakeReplacement(FakeFileSystem& fs, std::string target, std::string temporary,
                  const ReplaceOptions& options)
      : fs_(fs),
        target_(std::move(target)),
        temporary_(std::move(temporary)),
        durable_(options.durable),
        keep_existing_(options.keep_existing) {}
  ~FakeReplacement() override {
    if (!committed_) fs_.memory().remove(temporary_);
  }
  std::unique_ptr<File> open(int* error) override {
    auto fault = fs_.open_errors_.find(target_);
    if (fault != fs_.open_errors_.end()) {
      *error = fault->second;
      return nullptr;
    }
    std::unique_ptr<File> file = fs_.memory().open_for_update(temporary_, error);
    if (!file) return nullptr;
    return std::make_unique<FakeFile>(fs_, std::move(file), target_);
  }
  int commit() override {
    auto hook = fs_.before_commit_.find(target_);
    if (hook != fs_.before_commit_.end()) hook->second();
    auto fault = fs_.commit_errors_.find(target_);
    if (fault != fs_.commit_errors_.end()) return fault->second;
    if (keep_existing_ && taken(fs_.memory(), target_)) return EEXIST;
    if (int error = fs_.memory().rename(temporary_, target_)) return error;
    fs_.commits_.push_back(target_ + (durable_ ? " (durable)" : ""));
    fs_.steps_.push_back("place " + target_);
    committed_ = true;
    return 0;
  }
  bool in_place() const override { return committed_; }
  int take_back() override {
    if (!committed_ || !keep_existing_) return EINVAL;
    fs_.memory().remove(target_);
    fs_.steps_.push_back("take back " + target_);
    committed_ = false;
    return 0;
  }
  std::string warning() const override {
    auto it = fs_.replace_warnings_.find(target_);
    return it == fs_.replace_warnings_.end() ? std::string() : it->second;
  }

 private:
  FakeFileSystem& fs_;
  std::string target_;
  std::string temporary_;
  bool durable_;
  bool keep_existing_;
  bool committed_ = false;
};

class FakeLock : public FolderLock {
 public:
  FakeLock(FakeFileSystem& fs, std::string folder) : fs_(fs), folder_(std::move(folder)) {
    fs_.steps_.push_back("lock " + folder_);
  }
  ~FakeLock() override { fs_.steps_.push_back("unlock " + folder_); }

 private:
  FakeFileSystem& fs_;
  std::string folder_;
};

class FakeHold : public InterruptHold {
 public:
  explicit FakeHold(FakeFileSystem& fs) : fs_(fs) { fs_.steps_.push_back("hold"); }
  ~FakeHold() override { fs_.steps_.push_back("release"); }

 private:
  FakeFileSystem& fs_;
};

}  // namespace

const std::string& FakeFileSystem::contents(const std::string& path) const {
  const std::string* bytes = memory_.find(path);
  if (bytes == nullptr) throw std::out_of_range("no file " + path);
  return *bytes;
}

std::unique_ptr<File> FakeFileSystem::open_for_reading(const std::string& path, int* error) {
  auto hook = on_open_.find(path);
  if (hook != on_open_.end()) hook->second();
  auto fault = open_errors_.find(path);
  if (fault != open_errors_.end()) {
    *error = fault->second;
    return nullptr;
  }
  std::unique_ptr<File> file = memory_.open_for_reading(path, error);
  if (!file) return nullptr;
  files_read_.push_back(path);
  return std::make_unique<FakeFile>(*this, std::move(file), path);
}

std::unique_ptr<File> FakeFileSystem::new_file(const std::string& path, int* error) {
  std::unique_ptr<File> file = memory_.create_file(path, error);
  if (!file && *error == ENOENT && memory_.put(path, std::string())) {
    file = memory_.open_for_update(path, error);
  }
  return file;
}

std::unique_ptr<File> FakeFileSystem::create_file(const std::string& path, int* error) {
  auto fault = open_errors_.find(path);
  if (fault != open_errors_.end()) {
    *error = fault->second;
    return nullptr;
  }
  std::unique_ptr<File> file = new_file(path, error);
  if (!file) return nullptr;
  files_created_.push_back(path);
  return std::make_unique<FakeFile>(*this, std::move(file), path);
}

std::unique_ptr<Replacement> FakeFileSystem::create_replacement(const std::string& target,
                                                                const ReplaceOptions& options,
                                                                int* error) {
  std::string temporary = target + ".tmp" + std::to_string(next_temporary_++);
  auto fault = replace_errors_.find(target);
  if (fault != replace_errors_.end()) {
    *error = fault->second;
    return nullptr;
  }
  std::vector<std::string> names;
  if (memory_.list_folder(target, &names) == 0) {
    *error = EISDIR;  // a folder is never replaced
    return nullptr;
  }
  if (!new_file(temporary, error)) return nullptr;
  files_created_.push_back(temporary);
  return std::make_unique<FakeReplacement>(*this, target, temporary, options);
}

std::unique_ptr<FolderLock> FakeFileSystem::lock_folder(const std::string& folder, bool wait,
                                                        int* error) {
  std::vector<std::string> names;
  if (int missing = memory_.list_folder(folder, &names)) {
    *error = missing;
    return nullptr;
  }
  if (locked_folders_.count(folder) != 0) {
    if (!wait) {
      *error = EWOULDBLOCK;
      return nullptr;
    }
    locked_folders_.erase(folder);  // the other run ends
  }
  return std::make_unique<FakeLock>(*this, folder);
}

std::unique_ptr<InterruptHold> FakeFileSystem::hold_interrupts() {
  return std::make_unique<FakeHold>(*this);
}

int FakeFileSystem::sync_files(const std::vector<Replacement*>& batch) {
  steps_.push_back("sync " + std::to_string(batch.size()) + " files");
  return sync_error_;
}

int FakeFileSystem::sync_folders(const std::vector<Replacement*>&) {
  steps_.push_back("sync folders");
  return folder_sync_error_;
}

int FakeFileSystem::make_folder(const std::string& folder) {
  const int error = memory_.make_folder(folder);
  if (error == 0) steps_.push_back("make " + folder);
  return error;
}

int FakeFileSystem::remove_folder(const std::string& folder) {
  const int error = memory_.remove_folder(folder);
  if (error == 0) steps_.push_back("remove " + folder);
  return error;
}

}  // namespace songpack
