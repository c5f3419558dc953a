#include "songlist/file_batch.h"

#include "io/byte_file.h"

namespace songpack {

Status FileBatch::add(const std::string& path, std::string_view bytes) {
  int error = 0;
  // Durable: a song list and its songs are the user's own work, not a build's output.
  std::unique_ptr<Replacement> replacement =
      files_.create_replacement(path, ReplaceOptions{true, true}, &error);
  if (!replacement) return io_error(path, "cannot create", error);
  std::unique_ptr<File> handle = replacement->open(&error);
  ByteFile file =
      handle ? ByteFile(std::move(handle), path) : ByteFile::failed(path, "cannot open", error);
  file.write(bytes);
  Status closed = file.close();
  if (!closed.is_ok()) return closed;
  pending_.emplace_back(path, std::move(replacement));
  return Status::ok();
}

Status FileBatch::commit(std::vector<std::string>* committed) {
  for (auto& [path, replacement] : pending_) {
    if (int error = replacement->commit()) return io_error(path, "cannot replace", error);
    committed->push_back(path);
  }
  return Status::ok();
}

}  // namespace songpack
