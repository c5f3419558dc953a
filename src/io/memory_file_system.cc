#include "io/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "io/path_names.h"

namespace songpack {
namespace {

// A handle on a file's bytes. The bytes stay with the handle when the file is replaced or
// removed meanwhile, as an open file does on POSIX.
class MemoryFile : public File {
 public:
  MemoryFile(MemoryFileSystem::Bytes bytes, bool writable)
      : bytes_(std::move(bytes)), writable_(writable) {}

  long read(char* dest, size_t n, int*) override {
    const std::string& data = *bytes_;
    size_t count = position_ < data.size() ? std::min(n, data.size() - position_) : 0;
    std::memcpy(dest, data.data() + position_, count);
    position_ += count;
    return static_cast<long>(count);
  }
  int write(const char* src, size_t n) override {
    if (!writable_) return EBADF;
    std::string& data = *bytes_;
    if (data.size() < position_ + n) data.resize(position_ + n);
    data.replace(position_, n, src, n);
    position_ += n;
    return 0;
  }
  int size(uint64_t* bytes) override {
    *bytes = bytes_->size();
    return 0;
  }
  int seek(uint64_t offset) override {
    position_ = static_cast<size_t>(offset);
    return 0;
  }
  int truncate(uint64_t bytes) override {
    if (!writable_) return EINVAL;  // as ftruncate(2) on a descriptor opened for reading
    bytes_->resize(static_cast<size_t>(bytes));
    return 0;
  }
  int close() override { return 0; }

 private:
  MemoryFileSystem::Bytes bytes_;
  bool writable_;
  size_t position_ = 0;
};

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Whether `key` lies below the folder whose key is `folder` ("" for the working folder).
bool lies_below(const std::string& key, const std::string& folder) {
  if (folder.empty()) return !key.empty();
  return key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0 &&
         key[folder.size()] == '/';
}

// A folder's path as the calls that take folders take it: slashes at its end name the folder
// all the same.
std::string folder_path(const std::string& folder) {
  std::string path = host_path(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

// A new file that nobody sees until it is committed, when it takes the target's place.
class MemoryReplacement : public Replacement {
 public:
  MemoryReplacement(MemoryFileSystem& files, std::string key)
      : files_(files), key_(std::move(key)), bytes_(std::make_shared<std::string>()) {}
  std::unique_ptr<File> open(int*) override { return std::make_unique<MemoryFile>(bytes_, true); }
  int commit() override {
    files_.files_[key_] = bytes_;
    // Further writes through open handles go to the committed file, as after a rename.
    return 0;
  }

 private:
  MemoryFileSystem& files_;
  std::string key_;
  MemoryFileSystem::Bytes bytes_;
};

std::string normal_path(const std::string& path) {
  std::vector<std::string> kept;
  for (const std::string& part : split_path(path)) {
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      kept.push_back(part);
    } else if (kept.empty()) {
      return std::string();
    } else {
      kept.pop_back();
    }
  }
  std::string normal;
  for (const std::string& part : kept) normal = joined(normal, part);
  return normal;
}

bool MemoryFileSystem::holds_anything(const std::string& key) const {
  const std::string start = key.empty() ? std::string() : key + "/";
  auto file = files_.lower_bound(start);
  if (file != files_.end() && lies_below(file->first, key)) return true;
  auto folder = folders_.lower_bound(start);
  return folder != folders_.end() && lies_below(*folder, key);
}

bool MemoryFileSystem::is_folder(const std::string& key) const {
  return key.empty() || folders_.count(key) != 0 || holds_anything(key);
}

// Walks the path a part at a time, as the kernel does, so that a missing folder on the way
// fails even where a ".." would step back out of it.
int MemoryFileSystem::resolve(const std::string& path, std::string* key) const {
  if (path.empty() || path[0] == '/') return ENOENT;  // nothing here outside the working folder
  std::vector<std::string> parts = split_path(path);
  std::vector<std::string> folders;
  std::string here;
  bool outside = false;  // above the working folder, where nothing is
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (folders.empty()) {
        outside = true;
      } else {
        here = folders.back();
        folders.pop_back();
      }
      continue;
    }
    if (outside) return ENOENT;
    const std::string next = joined(here, part);
    if (files_.count(next) != 0) {
      if (!last) return ENOTDIR;
      *key = next;
      return 0;
    }
    if (!is_folder(next)) return ENOENT;
    folders.push_back(here);
    here = next;
  }
  // The path ends in a folder.
  return outside ? ENOENT : EISDIR;
}

bool MemoryFileSystem::put(const std::string& path, std::string bytes) {
  const std::string key = normal_path(path);
  if (key.empty() || is_folder(key)) return false;
  for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1)) {
    if (files_.count(key.substr(0, slash)) != 0) return false;
  }
  files_[key] = std::make_shared<std::string>(std::move(bytes));
  return true;
}

bool MemoryFileSystem::remove(const std::string& path) { return files_.erase(normal_path(path)); }

const std::string* MemoryFileSystem::find(const std::string& path) const {
  auto file = files_.find(normal_path(path));
  return file == files_.end() ? nullptr : file->second.get();
}

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> all;
  for (const auto& file : files_) all.push_back(file.first);
  return all;
}

int MemoryFileSystem::list_folder(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  std::string key;
  const int found = resolve(folder.empty() ? "." : host_path(folder), &key);
  if (found != EISDIR) return found == 0 ? ENOTDIR : found;
  key = normal_path(host_path(folder));
  std::set<std::string> found_names;
  const std::string start = key.empty() ? std::string() : key + "/";
  const size_t skip = start.size();
  for (auto file = files_.lower_bound(start); file != files_.end() && lies_below(file->first, key);
       ++file) {
    found_names.insert(file->first.substr(skip, file->first.find('/', skip) - skip));
  }
  for (auto made = folders_.lower_bound(start); made != folders_.end() && lies_below(*made, key);
       ++made) {
    found_names.insert(made->substr(skip, made->find('/', skip) - skip));
  }
  names->assign(found_names.begin(), found_names.end());
  return 0;
}

int MemoryFileSystem::make_folder(const std::string& folder) {
  const std::string path = folder_path(folder);
  std::string key;
  const int found = resolve(path, &key);
  if (found == 0 || found == EISDIR) return EEXIST;
  if (found != ENOENT) return found;
  const int made = new_file(path, &key);
  if (made != 0) return made;
  folders_.insert(key);
  return 0;
}

int MemoryFileSystem::remove_folder(const std::string& folder) {
  const std::string path = folder_path(folder);
  std::string key;
  const int found = resolve(path, &key);
  if (found != EISDIR) return found == 0 ? ENOTDIR : found;
  const std::string name = base_name(path, Separators::Host);
  if (name == ".") return EINVAL;
  if (name == "..") return ENOTEMPTY;
  key = normal_path(path);
  if (key.empty()) return EBUSY;  // the working folder, by a path that ends in its own name
  if (holds_anything(key)) return ENOTEMPTY;
  folders_.erase(key);
  return 0;
}

std::unique_ptr<File> MemoryFileSystem::open_for_reading(const std::string& path, int* error) {
  std::string key;
  *error = resolve(path, &key);
  if (*error != 0) return nullptr;
  return std::make_unique<MemoryFile>(files_.at(key), false);
}

std::unique_ptr<File> MemoryFileSystem::open_for_update(const std::string& path, int* error) {
  std::string key;
  *error = resolve(path, &key);
  if (*error != 0) return nullptr;
  return std::make_unique<MemoryFile>(files_.at(key), true);
}

std::unique_ptr<File> MemoryFileSystem::create_file(const std::string& path, int* error) {
  std::string key;
  *error = resolve(path, &key);
  if (*error == ENOENT) *error = new_file(path, &key);
  if (*error != 0) return nullptr;
  Bytes& bytes = files_[key];
  // Cut where it stands, as O_TRUNC does: handles open on the file see it cut too.
  if (bytes) {
    bytes->clear();
  } else {
    bytes = std::make_shared<std::string>();
  }
  return std::make_unique<MemoryFile>(bytes, true);
}

int MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  std::string from_key;
  const int found = resolve(from, &from_key);
  if (found == EISDIR) return ENOTSUP;
  if (found != 0) return found;
  std::string to_key;
  int error = resolve(to, &to_key);
  if (error == ENOENT) error = new_file(to, &to_key);
  if (error != 0) return error;
  if (to_key != from_key) {
    files_[to_key] = files_.at(from_key);
    files_.erase(from_key);
    // The folder it leaves stays, empty or not, as a real one does.
    const size_t slash = from_key.rfind('/');
    if (slash != std::string::npos) folders_.insert(from_key.substr(0, slash));
  }
  return 0;
}

int MemoryFileSystem::new_file(const std::string& path, std::string* key) const {
  if (path.empty()) return ENOENT;  // as open(2) says of ""
  const std::string name = base_name(path, Separators::Host);
  if (name.empty() || name == "." || name == "..") return EISDIR;
  std::string folder_key;
  const std::string folder = parent_folder(path, Separators::Host);
  const int found = resolve(folder.empty() ? "." : folder, &folder_key);
  if (found != EISDIR) return found == 0 ? ENOTDIR : found;
  *key = normal_path(path);
  return 0;
}

std::unique_ptr<Replacement> MemoryFileSystem::create_replacement(const std::string& target,
                                                                  const ReplaceOptions&,
                                                                  int* error) {
  std::string key;
  *error = resolve(target, &key);
  if (*error == ENOENT) *error = new_file(target, &key);
  if (*error != 0) return nullptr;
  return std::make_unique<MemoryReplacement>(*this, key);
}

}  // namespace songpack
