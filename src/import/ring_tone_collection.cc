#include "import/ring_tone_collection.h"

#include <cctype>

namespace songpack {
namespace {

constexpr char END_OF_TEXT = 26;  // Ctrl+Z
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_comment(std::string_view line) {
  return line[0] == '#' || line[0] == ';' || line.substr(0, 2) == "//";
}

// Whether a line is the rest of a song broken over lines: no ':', and notes between its
// commas ("8a#5", "p", "16c.6"), with blanks anywhere.
bool goes_on(std::string_view line) {
  if (line.find(':') != std::string_view::npos) return false;
  bool any = false;
  size_t start = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != ',') continue;
    std::string piece;
    for (char c : line.substr(start, i - start)) {
      if (!is_blank(c)) piece += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    start = i + 1;
    if (piece.empty()) continue;
    size_t k = 0;
    while (k < piece.size() && std::isdigit(static_cast<unsigned char>(piece[k]))) ++k;
    if (k >= piece.size() || !((piece[k] >= 'a' && piece[k] <= 'h') || piece[k] == 'p')) {
      return false;
    }
    ++k;
    if (k < piece.size() && (piece[k] == '#' || piece[k] == '_' || piece[k] == 'b')) ++k;
    if (k < piece.size() && piece[k] == '.') ++k;
    if (k < piece.size() && std::isdigit(static_cast<unsigned char>(piece[k]))) ++k;
    if (k < piece.size() && piece[k] == '.') ++k;
    if (k != piece.size()) return false;
    any = true;
  }
  return any;
}

// What a song broken after `before` lost at the break, where `after` goes on: a ',' between
// two notes, the ':' after settings with no notes, or nothing where one side has it.
std::string joint_between(std::string_view before, std::string_view after) {
  if (before.back() == ',' || before.back() == ':' || after.front() == ',') return "";
  size_t first = before.find(':');
  if (before.find(':', first + 1) == std::string_view::npos &&
      before.find('=', first) != std::string_view::npos) {
    return ":";
  }
  return ",";
}

}  // namespace

std::vector<std::string_view> text_lines(std::string_view bytes) {
  if (bytes.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
    bytes.remove_prefix(BYTE_ORDER_MARK.size());
  }
  bytes = bytes.substr(0, bytes.find(END_OF_TEXT));
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // A CR before the LF, or one that is the file's last byte.
    if (!line.empty() && line.back() == '\r' && (end != std::string_view::npos || bytes.empty())) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
  }
  return lines;
}

std::pair<size_t, size_t> CollectionLine::place(size_t position) const {
  const TextPiece* at = pieces.empty() ? nullptr : &pieces[0];
  for (const TextPiece& piece : pieces) {
    if (piece.offset <= position) at = &piece;
  }
  if (!at) return {line, column + position};
  return {at->line, at->column + (position - at->offset)};
}

Collection read_collection(std::string_view file_name, std::string_view bytes,
                           const RepairOptions& options) {
  Collection collection;
  std::vector<std::string_view> lines = text_lines(bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    size_t start = 0;
    while (start < line.size() && is_blank(line[start])) ++start;
    size_t end = line.size();
    while (end > start && is_blank(line[end - 1])) --end;
    std::string_view text = line.substr(start, end - start);
    if (text.empty()) {
      ++collection.blank_lines;
      continue;
    }
    if (is_comment(text)) {
      ++collection.comments;
      continue;
    }
    if (!collection.songs.empty() && goes_on(text)) {
      CollectionLine& song = collection.songs.back();
      if (!song.joined) {
        song.joined = std::make_shared<std::string>(song.text);
        song.pieces.push_back({0, song.line, song.column});
      }
      std::string& joined = *song.joined;
      std::string joint = joint_between(song.text, text);
      joined += joint;
      song.pieces.push_back({joined.size(), i + 1, start + 1});
      joined += text;
      song.text = joined;
      song.joins.push_back({Severity::Note, std::string(file_name), i + 1, start + 1,
                            "the song of line " + std::to_string(song.line) +
                                " goes on here: its lines joined" +
                                (joint.empty() ? "" : " with a '" + joint + "'") + " [song-joined]",
                            "song-joined"});
      continue;
    }
    CollectionLine song;
    song.line = i + 1;
    song.column = start + 1;
    song.text = text;
    collection.songs.push_back(std::move(song));
  }
  for (CollectionLine& song : collection.songs) {
    song.repair = repair_ring_tone(song.text, options);
    song.parsed = song.repair.ok;
    if (!song.parsed) {
      auto [line, column] = song.place(song.repair.error_position);
      collection.messages.push_back({Severity::Error, std::string(file_name), line, column,
                                     "not in ring tone notation: " + song.repair.error});
    }
  }
  return collection;
}

}  // namespace songpack
