#include "library/library_listing.h"

#include <algorithm>
#include <cstdio>

#include "io/status.h"
#include "library/voice_groups.h"

namespace songpack {
namespace {

constexpr size_t PREVIEW_WITHOUT_TERMINAL = 40;
constexpr size_t NARROWEST_PREVIEW = 8;
const std::string TABLE_HEAD = "slot  name          offset  length  ";

std::string quote_json(std::string_view bytes) {
  // Bytes that are not valid UTF-8 cannot stand in JSON text; they are given as the code
  // points of the same value, so that every byte still shows.
  const bool raw_high = valid_utf8(bytes);
  std::string out = "\"";
  for (unsigned char c : bytes) {
    char escape[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && !raw_high)) {
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string pad_left(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string pad_right(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The start of a text in printable form, at most `width` characters.
std::string preview(std::string_view text, size_t width) {
  std::string shown = printable(text);
  if (shown.size() <= width) return shown;
  shown.resize(width > 3 ? width - 3 : 0);
  // Never cut an escape in half.
  size_t escape = shown.rfind("\\x");
  if (escape != std::string::npos && shown.size() - escape < 4) shown.resize(escape);
  return shown + "...";
}

}  // namespace

void write_listing_table(std::ostream& out, const LibraryBytes& bytes, const LibraryCheck& check,
                         int terminal_width) {
  size_t width = terminal_width > 0
                     ? std::max(NARROWEST_PREVIEW, static_cast<size_t>(terminal_width) -
                                                       std::min(static_cast<size_t>(terminal_width),
                                                                TABLE_HEAD.size() + 1))
                     : PREVIEW_WITHOUT_TERMINAL;
  out << TABLE_HEAD << "text\n";
  for (const LibrarySong& song : check.songs) {
    std::optional<std::string_view> text = song_text(bytes, song.entry);
    out << pad_left(std::to_string(song.slot), 4) << "  " << pad_right(printable(song.name), 12)
        << "  " << pad_left(std::to_string(song.entry.offset), 6) << "  "
        << pad_left(std::to_string(song.entry.length), 6) << "  "
        << (text ? preview(*text, width) : "(outside the file)") << "\n";
  }
  out << library_summary(check) << "\n";
  write_group_lines(out, check);
}

void write_group_lines(std::ostream& out, const LibraryCheck& check) {
  for (const VoiceGroup& group : voice_groups(check)) out << group_line(group) << "\n";
}

void write_listing_json(std::ostream& out, const std::string& path, const LibraryBytes& bytes,
                        const LibraryCheck& check) {
  out << "{\"file\": " << quote_json(path) << ", \"sound\": " << (check.sound() ? "true" : "false")
      << ", \"slots\": " << DIRECTORY_SLOTS << ", \"songs\": [";
  const char* separator = "";
  for (const LibrarySong& song : check.songs) {
    std::optional<std::string_view> text = song_text(bytes, song.entry);
    out << separator << "\n  {\"slot\": " << song.slot << ", \"name\": " << quote_json(song.name)
        << ", \"offset\": " << song.entry.offset << ", \"length\": " << song.entry.length
        << ", \"text\": " << (text ? quote_json(*text) : "null") << "}";
    separator = ",";
  }
  out << "\n], \"used\": " << check.songs.size() << ", \"bytes\": " << check.file_size
      << ", \"offset_room\": " << offset_room(check) << ", \"shared_names\": [";
  separator = "";
  for (const auto& [first, second] : check.shared_names) {
    out << separator << "[" << first << ", " << second << "]";
    separator = ", ";
  }
  out << "]";
  // Only a library with groups has the key, so that one without is listed as it always was.
  const std::vector<VoiceGroup> groups = voice_groups(check);
  if (!groups.empty()) {
    out << ", \"groups\": [";
    separator = "";
    for (const VoiceGroup& group : groups) {
      out << separator << "{\"group\": " << quote_json(group.name) << ", \"voices\": [";
      const char* between = "";
      for (const GroupMember& member : group.members) {
        out << between << "{\"slot\": " << member.slot << ", \"voice\": " << member.voice << "}";
        between = ", ";
      }
      out << "], \"whole\": " << (group.whole() ? "true" : "false")
          << ", \"in_order\": " << (group.in_order() ? "true" : "false") << "}";
      separator = ", ";
    }
    out << "]";
  }
  auto write_findings = [&](const std::vector<Finding>& findings, const char* key) {
    const char* between = "";
    for (const Finding& finding : findings) {
      out << between
          << "{\"slot\": " << (finding.slot ? std::to_string(*finding.slot) : std::string("null"))
          << ", \"" << key << "\": " << quote_json(finding.what) << "}";
      between = ", ";
    }
  };
  out << ", \"problems\": [";
  write_findings(check.findings, "problem");
  out << "], \"notes\": [";
  write_findings(check.notes, "note");
  out << "]}\n";
}

}  // namespace songpack
