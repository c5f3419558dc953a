#include "io/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace songpack {

Status read_head(File& file, const std::string& path, uint64_t limit, std::string* head,
                 uint64_t* size) {
  int error = file.size(size);
  if (error != 0) return io_error(path, "cannot read", error);
  head->assign(static_cast<size_t>(std::min<uint64_t>(limit, *size)), '\0');
  size_t done = 0;
  while (done < head->size()) {
    long count = file.read(head->data() + done, head->size() - done, &error);
    if (count < 0) return io_error(path, "cannot read", error);
    if (count == 0) break;
    done += static_cast<size_t>(count);
  }
  head->resize(done);  // a file that shrank while being read is judged by what it held
  return Status::ok();
}

int FileSystem::list_folder(const std::string&, std::vector<std::string>* names) {
  names->clear();
  return ENOSYS;
}

std::string FileSystem::absolute_path(const std::string& path) { return path; }

int FileSystem::make_folder(const std::string&) { return ENOSYS; }

int FileSystem::remove_folder(const std::string&) { return ENOSYS; }

namespace {

class FreeLock : public FolderLock {};

class NoHold : public InterruptHold {};

}  // namespace

std::unique_ptr<InterruptHold> FileSystem::hold_interrupts() { return std::make_unique<NoHold>(); }

std::unique_ptr<FolderLock> FileSystem::lock_folder(const std::string&, bool, int*) {
  return std::make_unique<FreeLock>();
}

int FileSystem::sync_files(const std::vector<Replacement*>&) { return 0; }

int FileSystem::sync_folders(const std::vector<Replacement*>&) { return 0; }

Status in_place_but_not_synced(const std::string& name, int error) {
  return Status::error(printable(name) + ": in place, but its folder cannot be synced: " +
                       error_text(error) + "; it may not survive a power cut");
}

Status commit_replacement(Replacement& replacement, const std::string& name, bool* placed) {
  int error = replacement.commit();
  if (placed != nullptr) *placed = error == 0 || replacement.in_place();
  if (error == 0) return Status::ok();
  if (replacement.in_place()) return in_place_but_not_synced(name, error);
  return io_error(name, replacement.writes_in_place() ? "cannot write" : "cannot replace", error);
}

FileIdentity FileSystem::identify_input(const std::string& path) {
  FileIdentity identity;
  identity.name = plain_path(path);
  return identity;
}

FileIdentity FileSystem::identify_standard_output() {
  FileIdentity identity;
  identity.kind = FileIdentity::Kind::File;
  identity.character_device = true;
  return identity;
}

FileIdentity FileSystem::identify_output(const std::string& target, const ReplaceOptions&) {
  return identify_input(target);
}

Status make_folders(FileSystem& files, const std::string& folder, std::vector<std::string>* made) {
  const char* separators = files.backslash_separates_folders() ? "/\\" : "/";
  for (size_t end = 0; end != std::string::npos;) {
    end = folder.find_first_of(separators, end + 1);
    const std::string prefix = folder.substr(0, end);
    // The root, a doubled separator and a drive ("C:") are no folders to make.
    if (prefix.empty() || is_path_separator(prefix.back()) || prefix.back() == ':') continue;
    const int error = files.make_folder(prefix);
    if (error == EEXIST) continue;
    if (error != 0) return io_error(prefix, "cannot make", error);
    made->push_back(prefix);
  }
  return Status::ok();
}

}  // namespace songpack
