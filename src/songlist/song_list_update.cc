#include "songlist/song_list_update.h"

#include <cerrno>

#include "songlist/list_lines.h"

namespace songpack {
namespace {

// How often the folder is made again for a turn, when a run that gives up removes it.
constexpr int TURN_ATTEMPTS = 100;

}  // namespace

SongListUpdate::SongListUpdate(FileSystem& files, std::string folder, std::string list_path)
    : files_(files), folder_(std::move(folder)), list_path_(std::move(list_path)) {}

SongListUpdate::~SongListUpdate() {
  // Under the lock still: a run waiting on the folder finds it gone, and makes it anew.
  if (committed_) return;
  for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder) {
    files_.remove_folder(*folder);
  }
}

Status SongListUpdate::take_turn(bool wait, bool make_folder, bool* busy) {
  *busy = false;
  const std::string shown = folder_.empty() ? "." : folder_;
  for (int attempt = 0; attempt < TURN_ATTEMPTS; ++attempt) {
    int error = 0;
    lock_ = files_.lock_folder(folder_, wait, &error);
    if (lock_) return Status::ok();
    if (error == EWOULDBLOCK) {
      *busy = true;
      return Status::ok();
    }
    if (error != ENOENT || folder_.empty()) return io_error(shown, "cannot lock", error);
    if (!make_folder) return Status::ok();
    Status made = make_folders(files_, folder_, &made_folders_);
    if (!made.is_ok()) return made;
  }
  return io_error(shown, "cannot lock", ENOENT);
}

Status SongListUpdate::read(SongListFile* list, std::vector<std::string>* folder_files,
                            bool* folder_exists) {
  Status status = read_song_list(files_, list_path_, list);
  if (!status.is_ok()) return status;
  // The packer would read such a list's lines as names that hold zero bytes: ASCII lines
  // added to it would be the only songs it finds.
  if (!list->lines.empty() && list_encoding(list->lines.front()) == ListEncoding::Utf16) {
    return Status::error(printable(list_path_) + ": " +
                         list_encoding_problem(ListLine{list->lines.front(), 0, 0}));
  }
  list_ = *list;
  const int error = files_.list_folder(folder_, folder_files);
  *folder_exists = error == 0;
  if (error != 0) {
    folder_files->clear();
    // A folder that is not there yet holds no file.
    if (error != ENOENT) return io_error(folder_.empty() ? "." : folder_, "cannot list", error);
  }
  return Status::ok();
}

bool SongListUpdate::list_as_read() {
  int error = 0;
  std::unique_ptr<File> file = files_.open_for_reading(host_path(list_path_), &error);
  if (!file) return !list_.exists && error == ENOENT;
  std::string bytes;
  uint64_t size = 0;
  const bool same = list_.exists &&
                    read_head(*file, list_path_, list_.bytes.size() + 1, &bytes, &size).is_ok() &&
                    bytes == list_.bytes;
  file->close();
  return same;
}

UpdateOutcome SongListUpdate::commit(const std::vector<UpdatedFile>& headers,
                                     const std::vector<std::string>& new_lines) {
  return commit(
      headers.size(), [&](size_t i) { return headers[i]; }, new_lines);
}

UpdateOutcome SongListUpdate::commit(size_t count,
                                     const std::function<UpdatedFile(size_t)>& make_header,
                                     const std::vector<std::string>& new_lines) {
  UpdateOutcome outcome;
  FileBatch batch(files_);
  for (size_t i = 0; i < count; ++i) {
    const UpdatedFile header = make_header(i);
    outcome.status = batch.add(header.path, header.contents, !header.replaces);
    if (!outcome.status.is_ok()) return outcome;
  }
  if (!new_lines.empty()) {
    outcome.status = batch.add(list_path_, list_with_lines(list_.bytes, new_lines));
    if (!outcome.status.is_ok()) return outcome;
  }
  outcome.status = batch.sync();
  if (!outcome.status.is_ok()) return outcome;
  // Saved by hand since it was read, say: what was planned on it would undo that.
  if (!list_as_read()) {
    outcome.changed = list_path_;
    return outcome;
  }
  BatchOutcome placed = batch.place();
  outcome.status = placed.status;
  outcome.committed = placed.committed;
  outcome.changed = placed.taken;
  outcome.left = placed.left;
  committed_ = placed.committed;
  return outcome;
}

}  // namespace songpack
