#include "library_listing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "io/status.h"
#include "songlib_cli.h"

namespace songpack {
namespace {

constexpr size_t PREVIEW_WITHOUT_TERMINAL = 40;
constexpr size_t NARROWEST_PREVIEW = 8;
const std::string TABLE_HEAD = "slot  name          offset  length  ";

bool valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t extra = lead < 0x80   ? 0
                   : lead < 0xC2 ? 9
                   : lead < 0xE0 ? 1
                   : lead < 0xF0 ? 2
                   : lead < 0xF5 ? 3
                                 : 9;
    if (extra == 9 || (extra > 0 && i + extra >= text.size())) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      // The second byte also rules out overlong forms, surrogates and code points past
      // U+10FFFF.
      unsigned char low = 0x80, high = 0xBF;
      if (k == 1 && lead == 0xE0) low = 0xA0;
      if (k == 1 && lead == 0xED) high = 0x9F;
      if (k == 1 && lead == 0xF0) low = 0x90;
      if (k == 1 && lead == 0xF4) high = 0x8F;
      if (next < low || next > high) return false;
    }
    i += extra + 1;
  }
  return true;
}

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

// A C identifier from a slot name: SONG_ and the name upper-cased, with every other byte
// than a letter or digit made an underscore.
std::string identifier_for(const std::string& name) {
  std::string id = "SONG_";
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    id += plain ? static_cast<char>(std::toupper(c)) : '_';
  }
  return id;
}

// One identifier per filled slot; names that are empty or clash, also with the numbered
// form of another slot, get the slot number.
std::vector<std::string> song_identifiers(const LibraryCheck& check) {
  std::map<std::string, int> uses;
  for (const LibrarySong& song : check.songs) ++uses[identifier_for(song.name)];
  auto numbered = [](size_t slot) { return "SONG_SLOT_" + std::to_string(slot); };
  std::set<std::string> numbered_ids;
  std::vector<std::string> ids;
  for (const LibrarySong& song : check.songs) {
    std::string id = identifier_for(song.name);
    if (song.name.empty() || uses[id] > 1) {
      id = numbered(song.slot);
      numbered_ids.insert(id);
    }
    ids.push_back(id);
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] != numbered(check.songs[i].slot) && numbered_ids.count(ids[i])) {
      ids[i] = numbered(check.songs[i].slot);
    }
  }
  return ids;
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
  auto write_findings = [&](const std::vector<Finding>& findings, const char* key) {
    const char* between = "";
    for (const Finding& finding : findings) {
      out << between
          << "{\"slot\": " << (finding.slot ? std::to_string(*finding.slot) : std::string("null"))
          << ", \"" << key << "\": " << quote_json(finding.what) << "}";
      between = ", ";
    }
  };
  out << "], \"problems\": [";
  write_findings(check.findings, "problem");
  out << "], \"notes\": [";
  write_findings(check.notes, "note");
  out << "]}\n";
}

void write_c_header(std::ostream& out, const std::string& library_path, const LibraryCheck& check) {
  std::vector<std::string> ids = song_identifiers(check);
  // The path goes into a comment: "*/" in it must not end the comment early.
  std::string path = printable(library_path);
  for (size_t at = path.find("*/"); at != std::string::npos; at = path.find("*/")) {
    path.replace(at, 2, "*_/");
  }
  out << "/* Slots of the song library " << path << ", written by songlib " << SONGLIB_VERSION
      << ". */\n";
  out << "#ifndef SONGLIB_H\n#define SONGLIB_H\n\n";
  out << "/* The format: a directory of slots, then the zero-terminated texts. */\n";
  out << "#define SONGLIB_DIRECTORY_SLOTS " << DIRECTORY_SLOTS << "\n";
  out << "#define SONGLIB_ENTRY_SIZE " << ENTRY_SIZE << "\n";
  out << "#define SONGLIB_NAME_FIELD_SIZE " << NAME_FIELD_SIZE << "\n";
  out << "#define SONGLIB_HEADER_SIZE " << HEADER_SIZE << "\n\n";
  out << "/* Slot index of each song. */\n";
  for (size_t i = 0; i < ids.size(); ++i) {
    out << "#define " << ids[i] << " " << check.songs[i].slot << "\n";
  }
  out << "\n#define SONGLIB_SONG_COUNT " << check.songs.size() << "\n\n#endif\n";
}

}  // namespace songpack
