// The songs the page holds: a data folder with its song list, in memory, laid out as
// songpack finds it on the disk (data/!flist and the sources it names), so that the build
// runs on it unchanged. The list is read and written as songlist/ reads and writes it.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "io/memory_file_system.h"

namespace songpack {

class Workspace {
 public:
  MemoryFileSystem& files() { return files_; }
  const MemoryFileSystem& files() const { return files_; }

  /// The lines of the song list as the build reads them; none when there is no list.
  std::vector<std::string> list_lines();
  /// The source a list line names, as the build opens it.
  static std::string source_path(const std::string& list_line);

  /// Adds `line` at the end of the song list, in the list's own line ends (CR LF when it has
  /// them, LF otherwise); makes the list when there is none.
  void append_to_list(const std::string& line);
  /// Whether some line of the list is `line`.
  bool listed(const std::string& line);
  /// Removes the list line `index` (from 0), writing the others back as the build read them.
  /// Returns false when there is no such line.
  bool remove_list_line(size_t index);

  /// Puts `text`, written in an editor, in place of the source `path`; where the old source
  /// ended its lines with CR LF, the text's line ends become CR LF too.
  void put_edited_source(const std::string& path, const std::string& text);

  /// Removes every file, and what the import said.
  void clear() {
    files_.clear();
    import_messages_.clear();
  }

  /// What the import said about the song it wrote for `list_line`, to show beside its slot;
  /// kept until another song is imported, or a header taken in, under that name.
  void set_import_messages(const std::string& list_line, std::vector<Diagnostic> messages);
  /// The messages set for `list_line`; none when there are none.
  std::vector<Diagnostic> import_messages(const std::string& list_line) const;
  /// Every list line's messages.
  const std::map<std::string, std::vector<Diagnostic>>& all_import_messages() const {
    return import_messages_;
  }

 private:
  MemoryFileSystem files_;
  std::map<std::string, std::vector<Diagnostic>> import_messages_;
};

}  // namespace songpack
