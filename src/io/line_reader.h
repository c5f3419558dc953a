// Reads a text file one line at a time, with the text translation of the song list and song
// source format:
//   - CR LF is read as LF, and a byte 26 (Ctrl+Z) ends the file: nothing behind it is read;
//   - a line ends at an LF, which is dropped together with one CR directly before it;
//   - a CR that is the last byte of the file ends the last line and is dropped;
//   - every other byte, zero bytes and bytes 128 to 255 included, stays in its line.
// Lines have no length limit, and a line's bytes never depend on how the file is buffered.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "io/file_system.h"
#include "io/open_files.h"
#include "io/status.h"

namespace songpack {

/// Whether the first line of `text` ends in CR LF: the line end a file of such lines uses.
bool first_line_ends_in_crlf(std::string_view text);

/// The search for a song's marker that LineReader::skip_past_line_containing makes, taken
/// over by a caller that must also look at every byte before the marker: the caller's scan
/// then finds the marker and the end-of-file byte in the same pass as what it looks for.
class MarkerSearch {
 public:
  enum class Found { Nothing, Marker, EndByte };

  virtual ~MarkerSearch() = default;
  /// Looks at the next bytes of the file, `data[0, size)`, and returns the offset of the
  /// first place before `limit` where `marker` starts or the byte `end` stands, with
  /// `*found` telling which; or `limit`, with Found::Nothing. The bytes before the offset
  /// returned are passed over; those from it on are shown again in the next call, after
  /// more of the file. A marker counts only when all of it lies in `data`, and any that
  /// starts before `limit` does. Not called again after it finds something.
  virtual size_t search(const char* data, size_t limit, size_t size, std::string_view marker,
                        char end, Found* found) = 0;
  /// The rest of the marker line, from the marker to its end, its LF included, in pieces.
  virtual void marker_line(std::string_view bytes) = 0;
};

class LineReader : public OpenFile {
 public:
  static constexpr size_t DEFAULT_BUFFER_SIZE = 128 * 1024;
  static constexpr size_t MIN_BUFFER_SIZE = 16;

  /// A run of bytes of the current line; `ends_line` is set on the line's last run.
  struct Piece {
    std::string_view bytes;
    bool ends_line;
  };

  /// A reader that is not open.
  LineReader() = default;
  /// Opens `path` (backslashes read as slashes). A file that cannot be opened leaves the
  /// reader not open; open_status() tells why. `buffer_size` only changes how the file is
  /// read, never what is read.
  LineReader(FileSystem& files, const std::string& path, size_t buffer_size = DEFAULT_BUFFER_SIZE);
  /// A reader that is not open because the caller refused to open it, for `why`.
  static LineReader refused(Status why);
  ~LineReader() override;
  LineReader(LineReader&& other) noexcept;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool is_open() const { return file_ != nullptr; }
  /// The path as opened on this host.
  const std::string& path() const { return path_; }
  /// The file read, as FileSystem::identify_input tells it, where the open file knows it.
  bool identity(FileIdentity* identity) const { return file_ && file_->identity(identity); }
  /// Why opening failed, or ok.
  const Status& open_status() const { return open_status_; }
  /// Why reading stopped early, or ok. A read failure ends the file for the reader.
  const Status& read_status() const { return read_status_; }

  /// Replaces `line` with the next line, without its terminator. At the end of the file the
  /// line is empty, at every further call too. When not open, `line` is left unchanged.
  void read_line(std::string& line);
  /// True when no further byte can be read; looks ahead without consuming. True when not
  /// open.
  bool at_end();
  /// The next run of the current line, valid until the next call. At the end of the file an
  /// empty run that ends the line.
  Piece read_piece();
  /// The next run of bytes as they stand in the file, line ends and CRs included, up to the
  /// end of the file (a Ctrl+Z ends it); valid until the next call. Empty at the end.
  std::string_view read_chunk();
  /// Skips every line up to and including the first that contains `marker`, without
  /// splitting the file into lines on the way. Returns false, at the end of the file, when
  /// no line contains it. A search, when given, finds the marker instead of the reader's
  /// own, which looks for nothing else.
  bool skip_past_line_containing(std::string_view marker, MarkerSearch* search = nullptr);

  /// Goes back to the file's first byte, as if it had just been opened. Returns false, with
  /// the failure in read_status(), when the file cannot be read from its start again.
  bool rewind();

  Status close() override;

 private:
  void refill();
  /// Reads more bytes behind end_ without looking at them.
  void read_more();
  /// Ends the file at the first Ctrl+Z in [checked_end_, end_).
  void check_for_end_byte();
  std::string_view take(size_t from, size_t to, size_t strip_crs);

  std::unique_ptr<File> file_;
  std::string path_;
  Status open_status_ = Status::ok();
  Status read_status_ = Status::ok();
  std::unique_ptr<char[]> storage_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t begin_ = 0;        // next unread byte
  size_t end_ = 0;          // end of the bytes read so far
  size_t checked_end_ = 0;  // bytes before this are known to hold no Ctrl+Z
  bool no_more_input_ = true;
};

}  // namespace songpack
