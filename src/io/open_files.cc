#include "io/open_files.h"

#include <algorithm>
#include <vector>

namespace songpack {
namespace {

std::vector<OpenFile*>& open_files() {
  static std::vector<OpenFile*> files;
  return files;
}

}  // namespace

OpenFile::~OpenFile() { untrack(); }

void OpenFile::track() {
  if (tracked_) return;
  open_files().push_back(this);
  tracked_ = true;
}

void OpenFile::untrack() {
  if (!tracked_) return;
  auto& files = open_files();
  files.erase(std::remove(files.begin(), files.end(), this), files.end());
  tracked_ = false;
}

Status close_all_files() {
  Status first = Status::ok();
  // close() untracks, so work on a copy.
  std::vector<OpenFile*> files = open_files();
  for (OpenFile* file : files) {
    Status status = file->close();
    if (first.is_ok() && !status.is_ok()) first = status;
  }
  return first;
}

}  // namespace songpack
