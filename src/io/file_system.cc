#include "io/file_system.h"

#include <algorithm>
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

Status commit_replacement(Replacement& replacement, const std::string& name) {
  int error = replacement.commit();
  if (error == 0) return Status::ok();
  return io_error(name, replacement.writes_in_place() ? "cannot write" : "cannot replace", error);
}

FileIdentity FileSystem::identify_input(const std::string& path) {
  FileIdentity identity;
  identity.name = plain_path(path);
  return identity;
}

FileIdentity FileSystem::identify_output(const std::string& target, const ReplaceOptions&) {
  return identify_input(target);
}

}  // namespace songpack
