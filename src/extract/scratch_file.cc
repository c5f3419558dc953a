#include "extract/scratch_file.h"

#include <algorithm>

namespace songpack {

ScratchFile::ScratchFile(FileSystem& files, std::string path, uint64_t size_limit)
    : files_(files), path_(std::move(path)), size_limit_(size_limit) {}

void ScratchFile::keep_every_text(uint64_t file_limit) {
  keep_every_text_ = true;
  file_limit_ = file_limit;
}

Status ScratchFile::open_handle() {
  int error = 0;
  std::unique_ptr<File> handle = replacement_->open(&error);
  if (!handle) {
    file_ = ByteFile::failed(path_, "cannot open", error);
    return file_.status();
  }
  file_ = ByteFile(std::move(handle), path_);
  return file_.status();
}

Status ScratchFile::reopen() {
  if (!replacement_ || file_.is_open()) return file_.status();
  return open_handle();
}

Status ScratchFile::start_text() {
  if (!replacement_) {
    int error = 0;
    // A scratch file is no product: it needs no sync. A link under its name is replaced,
    // never followed.
    replacement_ = files_.create_replacement(path_, ReplaceOptions{false, false}, &error);
    if (!replacement_) {
      file_ = ByteFile::failed(path_, "cannot create", error);
      return file_.status();
    }
  }
  if (!file_.is_open()) {
    if (!open_handle().is_ok()) return file_.status();
  } else if (!memory_only_) {
    // Texts abandoned before finish_text() still take up the file.
    file_size_ = std::max(file_size_, file_.position());
  }
  file_.seek(kept_end_);
  retained_.clear();
  retained_from_ = kept_end_;
  retaining_ = true;
  texts_.clear();
  text_open_ = false;
  next_text();
  return file_.status();
}

void ScratchFile::end_current_text() {
  if (text_open_) texts_.back().hash = hash_.value();
  text_open_ = false;
}

void ScratchFile::next_text() {
  end_current_text();
  texts_.push_back(Text{file_.position(), 0, 0});
  hash_ = TextHash();
  text_open_ = true;
}

void ScratchFile::drop_text() {
  if (!text_open_) return;
  if (!memory_only_) file_size_ = std::max(file_size_, file_.position());
  file_.seek(texts_.back().offset);
  if (retaining_) retained_.resize(static_cast<size_t>(texts_.back().offset - retained_from_));
  texts_.pop_back();
  text_open_ = false;
}

void ScratchFile::write(const char* data, size_t n) {
  if (!text_open_) next_text();
  Text& text = texts_.back();
  // Past the limit the text is only counted: it will be refused, and must not fill the disk.
  uint64_t room = text.size < size_limit_ ? size_limit_ - text.size : 0;
  const uint64_t at = file_.position();
  room = std::min(room, at < file_limit_ ? file_limit_ - at : 0);
  size_t kept = static_cast<size_t>(std::min<uint64_t>(room, n));
  if (kept > 0) {
    if (memory_only_) {
      file_.seek(at + kept);  // the place it would take, written nowhere
    } else {
      file_.write(data, kept);
    }
    hash_.add(data, kept);
    if (retaining_ && retained_.size() + kept <= RETAINED_LIMIT) {
      retained_.append(data, kept);
    } else {
      retaining_ = false;
      retained_.clear();
    }
  }
  text.size += n;
}

bool ScratchFile::written_bytes(const Text& text, std::string_view* bytes) const {
  if (!retaining_ || text.offset < retained_from_ ||
      text.offset + text.size > retained_from_ + retained_.size()) {
    return false;
  }
  *bytes = std::string_view(retained_).substr(static_cast<size_t>(text.offset - retained_from_),
                                              static_cast<size_t>(text.size));
  return true;
}

Status ScratchFile::finish_text() {
  end_current_text();
  uint64_t written = file_.position();
  if (memory_only_) return file_.status();
  if (file_size_ > written) file_.truncate(written);
  file_size_ = written;
  if (keep_every_text_) kept_end_ = written;
  return file_.flush();
}

Status ScratchFile::keep() {
  if (!replacement_) return Status::ok();  // no text was ever extracted
  Status closed = file_.close();
  if (!closed.is_ok()) return closed;
  Status committed = commit_replacement(*replacement_, path_);
  if (committed.is_ok()) replacement_.reset();
  return committed;
}

}  // namespace songpack
