#include "web/workspace.h"

#include "io/line_reader.h"
#include "pack/build_options.h"

namespace songpack {
namespace {

// The bytes the build reads of a list: a Ctrl+Z ends it.
std::string read_part(const std::string& bytes) { return bytes.substr(0, bytes.find('\x1A')); }

bool uses_crlf(const std::string& bytes) {
  const size_t line_feed = bytes.find('\n');
  return line_feed != std::string::npos && line_feed > 0 && bytes[line_feed - 1] == '\r';
}

}  // namespace

std::vector<std::string> Workspace::list_lines() {
  std::vector<std::string> lines;
  LineReader list(files_, SONG_LIST_PATH);
  if (!list.is_open()) return lines;
  std::string line;
  while (!list.at_end()) {
    list.read_line(line);
    lines.push_back(line);
  }
  list.close();
  return lines;
}

std::string Workspace::source_path(const std::string& list_line) {
  return host_path(SONG_FOLDER + list_line);
}

std::string Workspace::list_line_end() {
  const std::string* list = files_.find(SONG_LIST_PATH);
  return list != nullptr && uses_crlf(*list) ? "\r\n" : "\n";
}

void Workspace::append_to_list(const std::string& line) {
  const std::string* old = files_.find(SONG_LIST_PATH);
  const std::string line_end = list_line_end();
  std::string list = old != nullptr ? read_part(*old) : std::string();
  // A last line without its line end, or ended by a lone CR, is ended first.
  if (!list.empty() && list.back() == '\r') list += '\n';
  if (!list.empty() && list.back() != '\n') list += line_end;
  files_.put(SONG_LIST_PATH, list + line + line_end);
}

bool Workspace::listed(const std::string& line) {
  for (const std::string& each : list_lines()) {
    if (each == line) return true;
  }
  return false;
}

void Workspace::write_list(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string list;
  for (const std::string& line : lines) list += line + line_end;
  files_.put(SONG_LIST_PATH, list);
}

bool Workspace::remove_list_line(size_t index) {
  std::vector<std::string> lines = list_lines();
  if (index >= lines.size()) return false;
  lines.erase(lines.begin() + static_cast<long>(index));
  write_list(lines, list_line_end());
  return true;
}

void Workspace::put_edited_source(const std::string& path, const std::string& text) {
  const std::string* old = files_.find(path);
  if (old == nullptr || !uses_crlf(*old)) {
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
                                    std::vector<std::string> messages) {
  if (messages.empty()) {
    import_messages_.erase(list_line);
  } else {
    import_messages_[list_line] = std::move(messages);
  }
}

std::vector<std::string> Workspace::import_messages(const std::string& list_line) const {
  auto found = import_messages_.find(list_line);
  return found == import_messages_.end() ? std::vector<std::string>() : found->second;
}

}  // namespace songpack
