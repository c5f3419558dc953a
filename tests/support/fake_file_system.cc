#include "support/fake_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace songpack {
namespace {

class FakeFile : public File {
 public:
  // `faults` is the path whose injected faults apply.
  FakeFile(FakeFileSystem& fs, std::string path, std::string faults)
      : fs_(fs), path_(std::move(path)), faults_(std::move(faults)) {}
  FakeFile(FakeFileSystem& fs, std::string path) : FakeFile(fs, path, path) {}

  long read(char* dest, size_t n, int* error) override {
    const std::string& data = fs_.files_.at(path_);
    auto fault = fs_.read_errors_.find(faults_);
    if (fault != fs_.read_errors_.end() && position_ >= fault->second.first) {
      *error = fault->second.second;
      return -1;
    }
    size_t count = std::min(n, data.size() - std::min(position_, data.size()));
    if (fs_.max_read_size_ > 0) count = std::min(count, fs_.max_read_size_);
    if (fault != fs_.read_errors_.end()) {
      count = std::min(count, fault->second.first - position_);
    }
    std::memcpy(dest, data.data() + position_, count);
    position_ += count;
    return static_cast<long>(count);
  }

  int write(const char* src, size_t n) override {
    std::string& data = fs_.files_.at(path_);
    auto limit = fs_.write_limits_.find(faults_);
    if (limit != fs_.write_limits_.end() && position_ + n > limit->second.first) {
      return limit->second.second;
    }
    if (data.size() < position_ + n) data.resize(position_ + n);
    data.replace(position_, n, src, n);
    position_ += n;
    return 0;
  }

  int size(uint64_t* bytes) override {
    *bytes = fs_.files_.at(path_).size();
    return 0;
  }

  int seek(uint64_t offset) override {
    position_ = static_cast<size_t>(offset);
    return 0;
  }

  int truncate(uint64_t bytes) override {
    fs_.files_.at(path_).resize(static_cast<size_t>(bytes));
    return 0;
  }

  int close() override {
    auto fault = fs_.close_errors_.find(faults_);
    return fault == fs_.close_errors_.end() ? 0 : fault->second;
  }

 private:
  FakeFileSystem& fs_;
  std::string path_;
  std::string faults_;
  size_t position_ = 0;
};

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
    if (!committed_) fs_.files_.erase(temporary_);
  }
  std::unique_ptr<File> open(int* error) override {
    auto fault = fs_.open_errors_.find(target_);
    if (fault != fs_.open_errors_.end()) {
      *error = fault->second;
      return nullptr;
    }
    return std::make_unique<FakeFile>(fs_, temporary_, target_);
  }
  int commit() override {
    auto hook = fs_.before_commit_.find(target_);
    if (hook != fs_.before_commit_.end()) hook->second();
    auto fault = fs_.commit_errors_.find(target_);
    if (fault != fs_.commit_errors_.end()) return fault->second;
    if (keep_existing_ && fs_.exists(target_)) return EEXIST;
    fs_.files_[target_] = fs_.files_.at(temporary_);
    fs_.files_.erase(temporary_);
    fs_.commits_.push_back(target_ + (durable_ ? " (durable)" : ""));
    fs_.steps_.push_back("place " + target_);
    committed_ = true;
    return 0;
  }
  bool in_place() const override { return committed_; }
  int take_back() override {
    if (!committed_ || !keep_existing_) return EINVAL;
    fs_.files_.erase(target_);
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

std::unique_ptr<File> FakeFileSystem::open_for_reading(const std::string& path, int* error) {
  auto hook = on_open_.find(path);
  if (hook != on_open_.end()) hook->second();
  auto fault = open_errors_.find(path);
  if (fault != open_errors_.end()) {
    *error = fault->second;
    return nullptr;
  }
  if (!exists(path)) {
    *error = ENOENT;
    return nullptr;
  }
  files_read_.push_back(path);
  return std::make_unique<FakeFile>(*this, path);
}

int FakeFileSystem::list_folder(const std::string& folder, std::vector<std::string>* names) {
  // Paths as a system reads them: "a/./b" and "a//b" are "a/b".
  std::string prefix = "/" + host_path(folder);
  for (size_t at; (at = prefix.find("/./")) != std::string::npos;) prefix.erase(at, 2);
  for (size_t at; (at = prefix.find("//")) != std::string::npos;) prefix.erase(at, 1);
  prefix.erase(0, 1);
  if (prefix == ".") prefix.clear();
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  std::set<std::string> found;
  for (const auto& [path, contents] : files_) {
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size()) continue;
    found.insert(path.substr(prefix.size(), path.find('/', prefix.size()) - prefix.size()));
  }
  names->assign(found.begin(), found.end());
  return found.empty() ? ENOENT : 0;
}

std::unique_ptr<File> FakeFileSystem::create_file(const std::string& path, int* error) {
  auto fault = open_errors_.find(path);
  if (fault != open_errors_.end()) {
    *error = fault->second;
    return nullptr;
  }
  files_[path].clear();
  files_created_.push_back(path);
  return std::make_unique<FakeFile>(*this, path);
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
  files_[temporary].clear();
  files_created_.push_back(temporary);
  return std::make_unique<FakeReplacement>(*this, target, temporary, options);
}

std::unique_ptr<FolderLock> FakeFileSystem::lock_folder(const std::string& folder, bool wait,
                                                        int* error) {
  std::vector<std::string> names;
  if (folders_.count(folder) == 0 && list_folder(folder, &names) != 0) {
    *error = ENOENT;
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
  std::vector<std::string> names;
  if (folders_.count(folder) != 0 || list_folder(folder, &names) == 0) return EEXIST;
  folders_.insert(folder);
  steps_.push_back("make " + folder);
  return 0;
}

int FakeFileSystem::remove_folder(const std::string& folder) {
  std::vector<std::string> names;
  if (list_folder(folder, &names) == 0) return ENOTEMPTY;
  if (folders_.erase(folder) == 0) return ENOENT;
  steps_.push_back("remove " + folder);
  return 0;
}

}  // namespace songpack
