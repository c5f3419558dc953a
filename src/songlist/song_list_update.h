// A change of a song list and of the headers beside it that its lines name, as an import
// makes it, one run at a time and all or nothing:
//   - the turn: a lock on the list's folder, which holds the list and the files it names
//     (the list itself is replaced at every change, so a lock on its file would be on the
//     old one once replaced), taken before the list is read and held to the end of the
//     commit; a folder that is not there is made for it, and removed again when nothing is
//     committed;
//   - the read: the list whole, as the packer reads it, refused when it looks like UTF-16,
//     and the names the folder holds;
//   - the commit: every new header and the list with its new lines written into private
//     files and to the disk at once, then, with the interrupts held, the new headers put
//     where nothing stands (never over a file that has come meanwhile), the replaced ones
//     over theirs, the list last, and the folder synced once.
// Nothing here prints: failures are Status values, for any front end to say.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/file_system.h"
#include "io/status.h"
#include "songlist/file_batch.h"
#include "songlist/song_list_file.h"

namespace songpack {

/// A header to write beside the list: new, or replacing the file of its name.
struct UpdatedFile {
  std::string path;
  std::string contents;
  bool replaces = false;
};

/// What a commit came to.
struct UpdateOutcome {
  /// Ok; or what failed; or, when committed, what may not last.
  Status status = Status::ok();
  /// The headers and the list are in place.
  bool committed = false;
  /// A file that came (a header's name) or changed (the list) since the list was read: nothing
  /// is in place, and the change is to be read and planned again.
  std::string changed;
  /// Files in place though the commit failed (headers that replaced a file).
  std::vector<std::string> left;
};

class SongListUpdate {
 public:
  /// The list `list_path`, whose lines name files in `folder` ("" for the working folder).
  SongListUpdate(FileSystem& files, std::string folder, std::string list_path);
  /// Removes the folders that take_turn made, when nothing was committed into them.
  ~SongListUpdate();
  SongListUpdate(const SongListUpdate&) = delete;
  SongListUpdate& operator=(const SongListUpdate&) = delete;

  /// Takes the turn on the list: at once, or with `wait` once the run that has it is done.
  /// `make_folder` makes a folder that is not there, and the folders it is in, as mkdir -p
  /// does (without it, a missing folder needs no turn). Sets `*busy` when another run has the
  /// turn and `wait` is false.
  Status take_turn(bool wait, bool make_folder, bool* busy);
  /// The folders take_turn made, outermost first.
  const std::vector<std::string>& made_folders() const { return made_folders_; }

  /// Reads the list into `*list` and the names in the folder into `*folder_files` (none when
  /// it is not there); `*folder_exists` tells which.
  Status read(SongListFile* list, std::vector<std::string>* folder_files, bool* folder_exists);

  /// Writes `headers` and the list read with `new_lines` added, as one.
  UpdateOutcome commit(const std::vector<UpdatedFile>& headers,
                       const std::vector<std::string>& new_lines);
  /// The same with `count` headers, each made by `header(i)` as it is written, so that no
  /// more than one is held at a time.
  UpdateOutcome commit(size_t count, const std::function<UpdatedFile(size_t)>& header,
                       const std::vector<std::string>& new_lines);

 private:
  /// Whether the list holds what read() found.
  bool list_as_read();

  FileSystem& files_;
  std::string folder_;
  std::string list_path_;
  std::unique_ptr<FolderLock> lock_;
  std::vector<std::string> made_folders_;
  bool committed_ = false;
  SongListFile list_;
};

}  // namespace songpack
