// The song list as an import finds it and adds to it: its lines as the packer reads them, the
// size of each listed song's text as the packer extracts it (song_extraction.h), and its bytes
// with new lines added at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_system.h"
#include "io/status.h"

namespace songpack {

/// The largest song list read whole: more than any list of 96 songs needs.
constexpr uint64_t SONG_LIST_READ_LIMIT = 16 * 1024 * 1024;

/// A line of the list, with the size of the song text the packer makes of its source.
struct ListedSong {
  std::string list_line;
  uint64_t text_size = 0;
};

struct SongListFile {
  bool exists = false;
  std::string bytes;               // the whole file
  std::vector<std::string> lines;  // as the packer reads them
};

/// Reads the song list `path`. A list that is not there is empty, and no failure.
Status read_song_list(FileSystem& files, const std::string& path, SongListFile* list);

/// Each of `lines` with the size of the song text the packer extracts from its source (the
/// line after `source_folder`) by the marker-line rule: 0 when it cannot be read or holds no
/// marker, as the packer then makes an empty song.
std::vector<ListedSong> measure_listed_songs(FileSystem& files, const std::string& source_folder,
                                             const std::vector<std::string>& lines);

/// The list `bytes` with `lines` added where the packer reads them as its last lines: a line
/// end first after a last line that has none, each line ended with the list's own line end
/// (CR LF when its first line ends so), and all of it before a Ctrl+Z, which ends what the
/// packer reads; the bytes after one stay as they were.
std::string list_with_lines(std::string_view bytes, const std::vector<std::string>& lines);

/// The line end the list `bytes` uses: CR LF when its first line ends so, LF otherwise.
std::string list_line_end(std::string_view bytes);

/// The list `list` without its line `index` (from 0): the other lines as the packer read
/// them, each ended with the list's own line end.
std::string list_without_line(const SongListFile& list, size_t index);

}  // namespace songpack
