#include "songlist/file_batch.h"

#include "io/byte_file.h"

namespace songpack {
namespace {

std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

Status FileBatch::add(const std::string& path, std::string_view bytes, bool where_free) {
  int error = 0;
  // Not durable one by one: sync() writes the batch to the disk at once.
  ReplaceOptions options;
  options.durable = false;
  options.keep_existing = where_free;
  std::unique_ptr<Replacement> replacement = files_.create_replacement(path, options, &error);
  if (!replacement) return io_error(path, "cannot create", error);
  std::unique_ptr<File> handle = replacement->open(&error);
  ByteFile file =
      handle ? ByteFile(std::move(handle), path) : ByteFile::failed(path, "cannot open", error);
  file.write(bytes);
  Status closed = file.close();
  if (!closed.is_ok()) return closed;
  pending_.push_back({path, std::move(replacement), where_free});
  return Status::ok();
}

Status FileBatch::sync() {
  std::vector<Replacement*> all;
  for (Pending& file : pending_) all.push_back(file.replacement.get());
  if (int error = files_.sync_files(all)) {
    return io_error(pending_.empty() ? "." : folder_of(pending_.front().path), "cannot sync",
                    error);
  }
  return Status::ok();
}

BatchOutcome FileBatch::place() {
  BatchOutcome outcome;
  std::vector<Pending*> order;
  for (Pending& file : pending_) {
    if (file.where_free) order.push_back(&file);
  }
  for (Pending& file : pending_) {
    if (!file.where_free) order.push_back(&file);
  }
  std::unique_ptr<InterruptHold> held = files_.hold_interrupts();
  std::vector<Replacement*> placed;
  for (Pending* file : order) {
    if (int error = file->replacement->commit()) {
      if (file->where_free && error == EEXIST) {
        outcome.taken = file->path;
      } else {
        outcome.status =
            io_error(file->path, file->where_free ? "cannot create" : "cannot replace", error);
      }
      // What was put where nothing stood goes again; a replaced file cannot come back.
      for (Pending* done : order) {
        if (done == file) break;
        if (!done->where_free || done->replacement->take_back() != 0) {
          outcome.left.push_back(done->path);
        }
      }
      if (!outcome.taken.empty() && !outcome.left.empty()) {
        outcome.status = io_error(outcome.taken, "cannot create", EEXIST);
        outcome.taken.clear();
      }
      return outcome;
    }
    placed.push_back(file->replacement.get());
  }
  outcome.committed = true;
  if (int error = files_.sync_folders(placed)) {
    outcome.status = in_place_but_not_synced(pending_.empty() ? "." : pending_.back().path, error);
  }
  return outcome;
}

}  // namespace songpack
