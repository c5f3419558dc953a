#include "io/line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "scan/marker_scan.h"

namespace songpack {

bool first_line_ends_in_crlf(std::string_view text) {
  const size_t line_feed = text.find('\n');
  return line_feed != std::string_view::npos && line_feed > 0 && text[line_feed - 1] == '\r';
}
namespace {

constexpr char LF = '\n';
constexpr char CR = '\r';
constexpr char CTRL_Z = 26;

// A raw CR LF is one translated LF, and the translated LF takes one more CR with it, so at
// most two raw CRs go with a line's LF.
constexpr size_t CRS_BEFORE_LF = 2;
// A CR that is the last byte of the file goes with it.
constexpr size_t CRS_AT_END = 1;

// Room before the place where reads go, for the bytes a read keeps: the start of a marker,
// CRs held back.
constexpr size_t HEADROOM = 64;
constexpr size_t READ_ALIGNMENT = 64;

}  // namespace

LineReader::LineReader(FileSystem& files, const std::string& path, size_t buffer_size)
    : path_(host_path(path)) {
  if (path_.find('\0') != std::string::npos) {
    // The host cannot name such a file; opening the name cut at the zero byte would read
    // some other file.
    open_status_ = io_error(path_, "cannot open", EINVAL);
    return;
  }
  int error = 0;
  file_ = files.open_for_reading(path_, &error);
  if (!file_) {
    open_status_ = io_error(path_, "cannot open", error);
    return;
  }
  capacity_ = std::max(buffer_size, MIN_BUFFER_SIZE);
  // Not zeroed: only bytes read are ever looked at. Reads go to an aligned place with room
  // before it for the bytes a read keeps.
  storage_.reset(new char[HEADROOM + capacity_ + READ_ALIGNMENT]);
  const uintptr_t place = reinterpret_cast<uintptr_t>(storage_.get()) + HEADROOM;
  buffer_ = storage_.get() + (READ_ALIGNMENT - place % READ_ALIGNMENT) % READ_ALIGNMENT;
  begin_ = end_ = checked_end_ = HEADROOM;
  no_more_input_ = false;
  track();
}

LineReader LineReader::refused(Status why) {
  LineReader reader;
  reader.open_status_ = std::move(why);
  return reader;
}

LineReader::LineReader(LineReader&& other) noexcept
    : file_(std::move(other.file_)),
      path_(std::move(other.path_)),
      open_status_(std::move(other.open_status_)),
      read_status_(std::move(other.read_status_)),
      storage_(std::move(other.storage_)),
      buffer_(other.buffer_),
      capacity_(other.capacity_),
      begin_(other.begin_),
      end_(other.end_),
      checked_end_(other.checked_end_),
      no_more_input_(other.no_more_input_) {
  other.no_more_input_ = true;
  other.buffer_ = nullptr;
  other.capacity_ = other.begin_ = other.end_ = other.checked_end_ = 0;
  other.untrack();
  if (file_) track();
}

LineReader::~LineReader() { close(); }

Status LineReader::close() {
  if (file_) {
    file_->close();  // nothing was written, so nothing can be lost here
    file_.reset();
    untrack();
  }
  storage_.reset();
  buffer_ = nullptr;
  capacity_ = 0;
  begin_ = end_ = checked_end_ = 0;
  no_more_input_ = true;
  return Status::ok();
}

bool LineReader::rewind() {
  if (!file_) return false;
  begin_ = end_ = checked_end_ = HEADROOM;
  if (int error = file_->seek(0)) {
    read_status_ = io_error(path_, "cannot read", error);
    no_more_input_ = true;
    return false;
  }
  read_status_ = Status::ok();
  no_more_input_ = false;
  return true;
}

void LineReader::refill() {
  read_more();
  check_for_end_byte();
}

void LineReader::read_more() {
  if (no_more_input_) return;
  // The bytes kept go right before the place of a whole read, where they fit: so every read
  // fills the buffer from an aligned place, as the file's pages lie.
  const size_t kept = end_ - begin_;
  const size_t to = kept <= HEADROOM ? HEADROOM - kept : 0;
  if (begin_ != to) {
    std::memmove(buffer_ + to, buffer_ + begin_, kept);
    checked_end_ = checked_end_ > begin_ ? checked_end_ - begin_ + to : to;
    begin_ = to;
    end_ = to + kept;
  }
  int error = 0;
  long count = file_->read(buffer_ + end_, HEADROOM + capacity_ - end_, &error);
  if (count < 0) {
    read_status_ = io_error(path_, "cannot read", error);
    no_more_input_ = true;
  } else if (count == 0) {
    no_more_input_ = true;
  } else {
    end_ += static_cast<size_t>(count);
  }
}

void LineReader::check_for_end_byte() {
  if (checked_end_ < end_) {
    const char* from = buffer_ + checked_end_;
    if (const void* stop = std::memchr(from, CTRL_Z, end_ - checked_end_)) {
      end_ = static_cast<size_t>(static_cast<const char*>(stop) - buffer_);
      no_more_input_ = true;
    }
  }
  checked_end_ = end_;
}

bool LineReader::at_end() {
  while (begin_ == end_ && !no_more_input_) refill();
  return begin_ == end_;
}

std::string_view LineReader::take(size_t from, size_t to, size_t strip_crs) {
  size_t stop = to;
  while (strip_crs > 0 && stop > from && buffer_[stop - 1] == CR) {
    --stop;
    --strip_crs;
  }
  return std::string_view(buffer_ + from, stop - from);
}

LineReader::Piece LineReader::read_piece() {
  for (;;) {
    if (at_end()) return {std::string_view(), true};
    size_t from = begin_;
    const char* start = buffer_ + from;
    if (const void* lf = std::memchr(start, LF, end_ - from)) {
      size_t at = static_cast<size_t>(static_cast<const char*>(lf) - buffer_);
      begin_ = at + 1;
      return {take(from, at, CRS_BEFORE_LF), true};
    }
    if (no_more_input_) {
      begin_ = end_;
      return {take(from, end_, CRS_AT_END), true};
    }
    // CRs at the end of what is buffered may yet turn out to go with an LF or with the end
    // of the file: hold them back until the next bytes tell.
    size_t keep = end_;
    while (keep > from && end_ - keep < CRS_BEFORE_LF && buffer_[keep - 1] == CR) --keep;
    if (keep > from) {
      begin_ = keep;
      return {std::string_view(start, keep - from), false};
    }
    refill();
  }
}

std::string_view LineReader::read_chunk() {
  if (at_end()) return std::string_view();
  std::string_view chunk(buffer_ + begin_, end_ - begin_);
  begin_ = end_;
  return chunk;
}

void LineReader::read_line(std::string& line) {
  if (!is_open()) return;
  line.clear();
  for (;;) {
    Piece piece = read_piece();
    line.append(piece.bytes);
    if (piece.ends_line) return;
  }
}

bool LineReader::skip_past_line_containing(std::string_view marker, MarkerSearch* search) {
  if (!is_open()) return false;
  // With more of the file to come, a marker that starts in the last bytes read may end in the
  // next read: those bytes are searched again with it.
  const size_t overlap = marker.size() - 1;
  using Found = MarkerSearch::Found;
  for (;;) {
    const size_t window = end_ - begin_;
    const size_t limit = no_more_input_ ? window : window - std::min(window, overlap);
    if (limit == 0) {
      if (no_more_input_) return false;
      read_more();
      continue;
    }
    const char* data = buffer_ + begin_;
    Found found = Found::Nothing;
    size_t at = 0;
    if (search != nullptr) {
      at = search->search(data, limit, window, marker, CTRL_Z, &found);
    } else {
      // The marker and the end byte in one pass; what it finds in the last bytes counts too.
      bool found_stop = false;
      at = find_marker_or_byte(data, window, marker, CTRL_Z, &found_stop);
      if (at < window) {
        found = found_stop ? Found::EndByte : Found::Marker;
      } else {
        at = limit;
      }
    }
    begin_ += at;
    if (found == Found::EndByte) {
      end_ = checked_end_ = begin_;
      no_more_input_ = true;
      return false;
    }
    checked_end_ = begin_;  // what follows is yet to be checked
    if (found == Found::Marker) break;
    if (no_more_input_) return false;
    read_more();
  }
  check_for_end_byte();
  // Consume the rest of the marker line.
  for (;;) {
    if (at_end()) return true;
    const char* start = buffer_ + begin_;
    const void* lf = std::memchr(start, LF, end_ - begin_);
    const size_t to =
        lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - buffer_) + 1 : end_;
    if (search != nullptr) search->marker_line(std::string_view(start, to - begin_));
    begin_ = to;
    if (lf != nullptr) return true;
  }
}

}  // namespace songpack
