#include "scratch_file.h"

#include <algorithm>

namespace songpack {

Status ScratchFile::start_text() {
  if (!file_.is_open()) {
    int ignored = 0;
    files_.delete_file(SCRATCH_PATH, &ignored);
    int error = 0;
    std::unique_ptr<File> file = files_.create_file(SCRATCH_PATH, &error);
    if (!file) {
      file_ = ByteFile::failed(SCRATCH_PATH, "cannot create", error);
      return file_.status();
    }
    file_ = ByteFile(std::move(file), SCRATCH_PATH);
    file_size_ = 0;
  } else {
    // A text abandoned before finish_text() still takes up the file.
    file_size_ = std::max(file_size_, file_.position());
    file_.seek(0);
  }
  text_size_ = 0;
  return file_.status();
}

Status ScratchFile::finish_text() {
  text_size_ = file_.position();
  if (file_size_ > text_size_) file_.truncate(text_size_);
  file_size_ = text_size_;
  return file_.flush();
}

}  // namespace songpack
