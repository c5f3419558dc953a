#include "web/workspace.h"

#include "io/line_reader.h"
#include "songlist/song_list_file.h"
#include "songlist/song_list_names.h"

namespace songpack {
namespace {

SongListFile read_list(MemoryFileSystem& files) {
  SongListFile list;
  // Files in memory fail only as the page's own would not: a list that cannot be read is none.
  if (!read_song_list(files, SONG_LIST_PATH, &list).is_ok()) list = SongListFile();
  return list;
}

}  // namespace

std::vector<std::string> Workspace::list_lines() { return read_list(files_).lines; }

std::string Workspace::source_path(const std::string& list_line) {
  return host_path(SONG_FOLDER + list_line);
}

void Workspace::append_to_list(const std::string& line) {
  files_.put(SONG_LIST_PATH, list_with_lines(read_list(files_).bytes, {line}));
}

bool Workspace::listed(const std::string& line) {
  for (const std::string& each : list_lines()) {
    if (each == line) return true;
  }
  return false;
}

bool Workspace::remove_list_line(size_t index) {
  const SongListFile list = read_list(files_);
  if (index >= list.lines.size()) return false;
  files_.put(SONG_LIST_PATH, list_without_line(list, index));
  return true;
}

void Workspace::put_edited_source(const std::string& path, const std::string& text) {
  const std::string* old = files_.find(path);
  if (old == nullptr || !first_line_ends_in_crlf(*old)) {
    files_.put(path, text);
    return;
  }
  std::string crlf;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
    crlf += text[i];
  }
  files_.put(path, crlf);
}

void Workspace::set_import_messages(const std::string& list_line,
                                    std::vector<Diagnostic> messages) {
  if (messages.empty()) {
    import_messages_.erase(list_line);
  } else {
    import_messages_[list_line] = std::move(messages);
  }
}

std::vector<Diagnostic> Workspace::import_messages(const std::string& list_line) const {
  auto found = import_messages_.find(list_line);
  return found == import_messages_.end() ? std::vector<Diagnostic>() : found->second;
}

}  // namespace songpack
