#include "web/workspace_snapshot.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace songpack {
namespace {

constexpr std::string_view MAGIC = "songpack workspace 1\n";

void put_number(std::string* out, uint64_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put_text(std::string* out, std::string_view text) {
  put_number(out, text.size(), 4);
  out->append(text);
}

class SnapshotReader {
 public:
  explicit SnapshotReader(std::string_view bytes) : bytes_(bytes) {}

  bool number(size_t size, uint64_t* value) {
    if (bytes_.size() - at_ < size) return false;
    *value = 0;
    for (size_t i = size; i-- > 0;) {
      *value = (*value << 8) | static_cast<unsigned char>(bytes_[at_ + i]);
    }
    at_ += size;
    return true;
  }

  bool text(std::string* out) {
    uint64_t size = 0;
    if (!number(4, &size) || bytes_.size() - at_ < size) return false;
    out->assign(bytes_.substr(at_, size));
    at_ += size;
    return true;
  }

  bool starts_with(std::string_view start) {
    if (bytes_.substr(0, start.size()) != start) return false;
    at_ = start.size();
    return true;
  }

  bool at_end() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

bool read_diagnostic(SnapshotReader& in, Diagnostic* message) {
  uint64_t severity = 0, line = 0, column = 0, has_slot = 0, slot = 0;
  if (!in.number(1, &severity) || severity > static_cast<uint64_t>(Severity::Note) ||
      !in.text(&message->file) || !in.number(8, &line) || !in.number(8, &column) ||
      !in.text(&message->text) || !in.text(&message->rule) || !in.number(1, &has_slot) ||
      has_slot > 1 || !in.number(8, &slot)) {
    return false;
  }
  message->severity = static_cast<Severity>(severity);
  message->line = static_cast<size_t>(line);
  message->column = static_cast<size_t>(column);
  message->slot = has_slot ? std::optional<size_t>(static_cast<size_t>(slot)) : std::nullopt;
  return true;
}

}  // namespace

std::string workspace_snapshot(const Workspace& workspace) {
  std::string out(MAGIC);
  const std::vector<std::string> paths = workspace.files().paths();
  put_number(&out, paths.size(), 4);
  for (const std::string& path : paths) {
    put_text(&out, path);
    put_text(&out, *workspace.files().find(path));
  }
  const auto& messages = workspace.all_import_messages();
  put_number(&out, messages.size(), 4);
  for (const auto& [line, said] : messages) {
    put_text(&out, line);
    put_number(&out, said.size(), 4);
    for (const Diagnostic& message : said) {
      put_number(&out, static_cast<uint64_t>(message.severity), 1);
      put_text(&out, message.file);
      put_number(&out, message.line, 8);
      put_number(&out, message.column, 8);
      put_text(&out, message.text);
      put_text(&out, message.rule);
      put_number(&out, message.slot ? 1 : 0, 1);
      put_number(&out, message.slot.value_or(0), 8);
    }
  }
  return out;
}

bool restore_workspace(std::string_view bytes, Workspace* workspace) {
  SnapshotReader in(bytes);
  if (!in.starts_with(MAGIC)) return false;
  Workspace restored;
  uint64_t files = 0;
  if (!in.number(4, &files)) return false;
  for (uint64_t i = 0; i < files; ++i) {
    std::string path, contents;
    if (!in.text(&path) || !in.text(&contents) ||
        !restored.files().put(path, std::move(contents))) {
      return false;
    }
  }
  uint64_t lines = 0;
  if (!in.number(4, &lines)) return false;
  for (uint64_t i = 0; i < lines; ++i) {
    std::string line;
    uint64_t count = 0;
    if (!in.text(&line) || !in.number(4, &count)) return false;
    std::vector<Diagnostic> said;
    for (uint64_t m = 0; m < count; ++m) {
      Diagnostic message;
      if (!read_diagnostic(in, &message)) return false;
      said.push_back(std::move(message));
    }
    restored.set_import_messages(line, std::move(said));
  }
  if (!in.at_end()) return false;
  *workspace = std::move(restored);
  return true;
}

}  // namespace songpack
