#include "library/c_header.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <map>

#include "io/status.h"
#include "version.h"

namespace songpack {
namespace {

// The suffixes of the further identifiers each song gets beside its slot's.
const char* const ID_SUFFIXES[] = {"", "_OFFSET", "_LENGTH"};

// A C identifier from a slot name: SONG_ and the name upper-cased, every run of bytes other
// than letters and digits one underscore, none at the end, so that no identifier holds the
// "__" that C++ reserves. Empty when the name has no letter or digit.
std::string identifier_for(const std::string& name) {
  std::string id = "SONG";
  bool gap = true;  // an underscore goes before the next letter or digit
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) {
      gap = true;
      continue;
    }
    if (gap) id += '_';
    id += static_cast<char>(std::toupper(c));
    gap = false;
  }
  return id.size() > 4 ? id : std::string();
}

// SONG_SLOT_ and digits, alone or with more after an underscore, is the numbered form's.
bool numbered_form(const std::string& id) {
  const std::string prefix = "SONG_SLOT_";
  if (id.compare(0, prefix.size(), prefix) != 0) return false;
  size_t digits = id.find_first_not_of("0123456789", prefix.size());
  return digits != prefix.size() && (digits == std::string::npos || id[digits] == '_');
}

// One identifier per filled slot, from which its _OFFSET and _LENGTH are made. A name that is
// empty, takes the numbered form, or gives an identifier that another song's also gives,
// gets the numbered form of its slot instead, so that every identifier is unique.
std::vector<std::string> song_identifiers(const LibraryCheck& check) {
  std::map<std::string, int> uses;
  std::vector<std::string> ids;
  for (const LibrarySong& song : check.songs) {
    ids.push_back(identifier_for(song.name));
    for (const char* suffix : ID_SUFFIXES) ++uses[ids.back() + suffix];
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    bool clean = !ids[i].empty() && !numbered_form(ids[i]);
    for (const char* suffix : ID_SUFFIXES) clean = clean && uses[ids[i] + suffix] == 1;
    if (!clean) ids[i] = "SONG_SLOT_" + std::to_string(check.songs[i].slot);
  }
  return ids;
}

// How far the texts move back in the used-slots form: the empty slots left out.
size_t left_out(const LibraryCheck& check, const HeaderOptions& options) {
  if (!options.used_slots) return 0;
  size_t kept = check.songs.empty() ? 1 : check.songs.size();
  return (DIRECTORY_SLOTS - kept) * ENTRY_SIZE;
}

// The array's bytes: the library as it is, or its filled slots and then its texts.
std::string array_bytes(const LibraryBytes& bytes, const LibraryCheck& check,
                        const HeaderOptions& options) {
  if (!options.used_slots) return std::string(bytes.head);
  if (check.songs.empty()) return std::string(ENTRY_SIZE, '\0');
  std::string out;
  for (const LibrarySong& song : check.songs) {
    DirectoryEntry entry = song.entry;
    entry.offset = static_cast<uint16_t>(entry.offset - left_out(check, options));
    std::array<unsigned char, ENTRY_SIZE> slot = entry.encode();
    out.append(reinterpret_cast<const char*>(slot.data()), slot.size());
  }
  out.append(bytes.head.substr(HEADER_SIZE));
  return out;
}

// The library's bytes as the initialiser of a C array, sixteen to a line. The declaration
// comes first in every file: in C++ a const definition at namespace scope has internal
// linkage unless an extern declaration precedes it, and other files could not link to it.
// C linkage lets files in C and in C++ share it.
void write_array(std::ostream& out, const std::string& bytes, const HeaderOptions& options) {
  const char* memory = options.progmem ? " PROGMEM" : "";
  out << "\n/* The library itself. Define SONGLIB_DATA_DEFINE in exactly one source file before\n"
         "   including this header; the others get the declaration only. */\n";
  out << "#define SONGLIB_DATA_SIZE " << bytes.size() << "\n";
  out << "#ifdef __cplusplus\nextern \"C\" {\n#endif\n";
  out << "extern const unsigned char songlib_data[SONGLIB_DATA_SIZE]" << memory << ";\n";
  out << "#ifdef SONGLIB_DATA_DEFINE\n";
  out << "const unsigned char songlib_data[SONGLIB_DATA_SIZE]" << memory << " = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned char>(bytes[i]));
    out << (i % 16 == 0 ? "\n  " : " ") << hex << (i + 1 < bytes.size() ? "," : "");
  }
  out << "\n};\n#endif\n";
  out << "#ifdef __cplusplus\n}\n#endif\n";
}

}  // namespace

void write_c_header(std::ostream& out, const std::string& library_path, const LibraryBytes& bytes,
                    const LibraryCheck& check, const HeaderOptions& options) {
  std::vector<std::string> ids = song_identifiers(check);
  // The path goes into a comment: "*/" in it must not end the comment early.
  std::string path = printable(library_path);
  for (size_t at = path.find("*/"); at != std::string::npos; at = path.find("*/")) {
    path.replace(at, 2, "*_/");
  }
  out << "/* Slots of the song library " << path << ", written by songlib " << SONGPACK_VERSION
      << ". */\n";
  out << "#ifndef SONGLIB_H\n#define SONGLIB_H\n\n";
  if (options.progmem) out << "#include <avr/pgmspace.h>\n\n";
  out << "/* The format: a directory of slots, then the zero-terminated texts. */\n";
  out << "#define SONGLIB_DIRECTORY_SLOTS " << DIRECTORY_SLOTS << "\n";
  out << "#define SONGLIB_ENTRY_SIZE " << ENTRY_SIZE << "\n";
  out << "#define SONGLIB_NAME_FIELD_SIZE " << NAME_FIELD_SIZE << "\n";
  out << "#define SONGLIB_HEADER_SIZE " << HEADER_SIZE << "\n\n";
  if (options.used_slots) {
    out << "/* Each song's slot, and where its text lies in songlib_data, which holds the\n"
           "   filled slots alone: the offset of its first byte and its length with the zero\n"
           "   byte that ends it. */\n";
  } else {
    out << "/* Each song's slot, and where its text lies in the library: the offset of its\n"
           "   first byte and its length with the zero byte that ends it. */\n";
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    const LibrarySong& song = check.songs[i];
    out << "#define " << ids[i] << " " << song.slot << "\n";
    out << "#define " << ids[i] << "_OFFSET " << song.entry.offset - left_out(check, options)
        << "\n";
    out << "#define " << ids[i] << "_LENGTH " << song.entry.length << "\n";
  }
  out << "\n#define SONGLIB_SONG_COUNT " << check.songs.size() << "\n";
  if (options.array) write_array(out, array_bytes(bytes, check, options), options);
  out << "\n#endif\n";
}

}  // namespace songpack
