#include "songlist/song_list_file.h"

#include <cerrno>
#include <memory>

#include "extract/song_extraction.h"
#include "io/line_reader.h"
#include "songlist/song_list_names.h"

namespace songpack {
namespace {

// Counts a song text's bytes without keeping them.
class SizeSink : public TextSink {
 public:
  void write(const char*, size_t n) override { size_ += n; }
  uint64_t size() const { return size_; }

 private:
  uint64_t size_ = 0;
};

}  // namespace

Status read_song_list(FileSystem& files, const std::string& path, SongListFile* list) {
  *list = SongListFile();
  int error = 0;
  std::unique_ptr<File> file = files.open_for_reading(host_path(path), &error);
  if (!file) return error == ENOENT ? Status::ok() : io_error(path, "cannot open", error);
  uint64_t size = 0;
  Status read = read_head(*file, path, SONG_LIST_READ_LIMIT, &list->bytes, &size);
  file->close();
  if (!read.is_ok()) return read;
  if (size > SONG_LIST_READ_LIMIT) {
    return Status::error(printable(path) + ": " + std::to_string(size) +
                         " bytes: too long for a song list");
  }
  list->exists = true;
  LineReader reader(files, path);
  if (!reader.is_open()) return reader.open_status();
  std::string line;
  while (!reader.at_end()) {
    reader.read_line(line);
    list->lines.push_back(line);
  }
  Status status = reader.read_status();
  reader.close();
  return status;
}

std::vector<ListedSong> measure_listed_songs(FileSystem& files, const std::string& source_folder,
                                             const std::vector<std::string>& lines) {
  std::vector<ListedSong> songs;
  for (const std::string& line : lines) {
    ListedSong song{line, 0};
    // The packer opens no source for a line longer than a path can be.
    if (line.size() <= LIST_LINE_LIMIT) {
      LineReader source(files, source_folder + line);
      SizeSink text;
      if (source.is_open() && copy_song_text(source, text)) song.text_size = text.size();
      source.close();
    }
    songs.push_back(song);
  }
  return songs;
}

std::string list_with_lines(std::string_view bytes, const std::vector<std::string>& lines) {
  const size_t end = std::min(bytes.find('\x1A'), bytes.size());
  std::string list(bytes.substr(0, end));
  const std::string line_end = list_line_end(list);
  // A lone CR at the end ends the last line for the packer, as a CR LF would.
  if (!list.empty() && list.back() == '\r') {
    list += '\n';
  } else if (!list.empty() && list.back() != '\n') {
    list += line_end;
  }
  for (const std::string& line : lines) list += line + line_end;
  return list + std::string(bytes.substr(end));
}

std::string list_line_end(std::string_view bytes) {
  return first_line_ends_in_crlf(bytes) ? "\r\n" : "\n";
}

std::string list_without_line(const SongListFile& list, size_t index) {
  const std::string line_end = list_line_end(list.bytes);
  std::string bytes;
  for (size_t i = 0; i < list.lines.size(); ++i) {
    if (i != index) bytes += list.lines[i] + line_end;
  }
  return bytes;
}

}  // namespace songpack
