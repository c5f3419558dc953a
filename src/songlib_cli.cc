#include "songlib_cli.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "io/status.h"
#include "library_check.h"

namespace songpack {
namespace {

constexpr const char* DEFAULT_FILE = "songlib.dat";
constexpr size_t PREVIEW_WITHOUT_TERMINAL = 40;
constexpr size_t NARROWEST_PREVIEW = 8;

const char USAGE[] =
    "usage: songlib list [--json] [FILE]\n"
    "       songlib check [FILE]\n"
    "       songlib cat SLOT|NAME [FILE]\n"
    "       songlib header [FILE]\n"
    "       songlib --help | --version\n";

const char HELP[] =
    "\n"
    "Reads a song library written by songpack (FILE defaults to songlib.dat).\n"
    "\n"
    "  list     a row per filled slot: slot, name, offset, length, the text's start;\n"
    "           then how full the file is. --json prints the same as JSON.\n"
    "  check    checks every rule of the format; prints each broken rule, or ok.\n"
    "  cat      writes one song's text to standard output, byte for byte.\n"
    "           SLOT is a slot number; NAME is matched as songpack forms names.\n"
    "  header   prints a C header with the format's constants and a #define per song.\n"
    "\n"
    "Exit status: 0 sound or done, 1 a broken or unreadable file or no such song,\n"
    "2 a usage error.\n";

// A library read into memory, with its check.
struct Loaded {
  std::string path;
  std::string head;
  LibraryBytes bytes;
  LibraryCheck check;
};

class Songlib {
 public:
  explicit Songlib(SonglibIo& io) : io_(io) {}
  int run(const std::vector<std::string>& args);

 private:
  int usage(const std::string& problem) {
    io_.err << "songlib: " << problem << "\n" << USAGE;
    return SONGLIB_USAGE;
  }
  int fail(const std::string& message) {
    io_.err << "songlib: " << message << "\n";
    return SONGLIB_FAILED;
  }
  bool load(const std::string& path, Loaded* loaded);
  int list(const Loaded& library, bool json);
  int check(const Loaded& library);
  int cat(const Loaded& library, const std::string& key);
  int header(const Loaded& library);
  void print_notes(const Loaded& library);

  SonglibIo& io_;
};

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

bool Songlib::load(const std::string& path, Loaded* loaded) {
  loaded->path = path;
  uint64_t size = 0;
  if (int error = io_.load(path, LIBRARY_READ_LIMIT, &loaded->head, &size)) {
    // The loader refuses FIFOs and devices, which could block or never end, with EINVAL.
    fail(error == EINVAL ? printable(path) + ": cannot read: not a regular file"
                         : io_error(path, "cannot read", error).message());
    return false;
  }
  loaded->bytes = {loaded->head, size};
  loaded->check = check_library(loaded->bytes);
  return true;
}

void Songlib::print_notes(const Loaded& library) {
  for (const auto& [first, second] : library.check.shared_names) {
    std::string name;
    for (const LibrarySong& song : library.check.songs) {
      if (song.slot == first) name = song.name;
    }
    io_.out << "note: slots " << first << " and " << second << " share the name \""
            << printable(name) << "\"; a lookup by name finds slot " << first << "\n";
  }
}

int Songlib::list(const Loaded& library, bool json) {
  const LibraryCheck& check = library.check;
  if (json) {
    io_.out << "{\"file\": " << quote_json(library.path)
            << ", \"sound\": " << (check.sound() ? "true" : "false")
            << ", \"slots\": " << DIRECTORY_SLOTS << ", \"songs\": [";
    const char* separator = "";
    for (const LibrarySong& song : check.songs) {
      std::optional<std::string_view> text = song_text(library.bytes, song.entry);
      io_.out << separator << "\n  {\"slot\": " << song.slot
              << ", \"name\": " << quote_json(song.name) << ", \"offset\": " << song.entry.offset
              << ", \"length\": " << song.entry.length
              << ", \"text\": " << (text ? quote_json(*text) : "null") << "}";
      separator = ",";
    }
    uint64_t room = check.next_offset <= MAX_OFFSET ? MAX_OFFSET + 1 - check.next_offset : 0;
    io_.out << "\n], \"used\": " << check.songs.size() << ", \"bytes\": " << check.file_size
            << ", \"offset_room\": " << room << ", \"shared_names\": [";
    separator = "";
    for (const auto& [first, second] : check.shared_names) {
      io_.out << separator << "[" << first << ", " << second << "]";
      separator = ", ";
    }
    io_.out << "], \"problems\": [";
    separator = "";
    for (const Finding& finding : check.findings) {
      io_.out << separator << "{\"slot\": "
              << (finding.slot ? std::to_string(*finding.slot) : std::string("null"))
              << ", \"problem\": " << quote_json(finding.what) << "}";
      separator = ", ";
    }
    io_.out << "]}\n";
  } else if (check.has_directory) {
    const std::string head = "slot  name          offset  length  ";
    size_t width =
        io_.terminal_width > 0
            ? std::max(NARROWEST_PREVIEW, static_cast<size_t>(io_.terminal_width) - head.size() - 1)
            : PREVIEW_WITHOUT_TERMINAL;
    io_.out << head << "text\n";
    for (const LibrarySong& song : check.songs) {
      std::optional<std::string_view> text = song_text(library.bytes, song.entry);
      io_.out << pad_left(std::to_string(song.slot), 4) << "  "
              << pad_right(printable(song.name), 12) << "  "
              << pad_left(std::to_string(song.entry.offset), 6) << "  "
              << pad_left(std::to_string(song.entry.length), 6) << "  "
              << (text ? preview(*text, width) : "(outside the file)") << "\n";
    }
    io_.out << library_summary(check) << "\n";
    print_notes(library);
  }
  if (!check.sound()) {
    return fail(library.path + ": breaks the library format; 'songlib check' tells how");
  }
  return SONGLIB_OK;
}

int Songlib::check(const Loaded& library) {
  const LibraryCheck& check = library.check;
  for (const Finding& finding : check.findings) {
    io_.out << printable(library.path) << ": ";
    if (finding.slot) io_.out << "slot " << *finding.slot << ": ";
    io_.out << finding.what << "\n";
  }
  if (!check.sound()) {
    return fail(printable(library.path) + ": " + std::to_string(check.findings.size()) +
                (check.findings.size() == 1 ? " rule" : " rules") + " broken");
  }
  io_.out << "ok\n" << library_summary(check) << "\n";
  print_notes(library);
  return SONGLIB_OK;
}

int Songlib::cat(const Loaded& library, const std::string& key) {
  std::optional<size_t> slot = find_song(library.check, key);
  if (!slot) return fail(printable(library.path) + ": no song \"" + printable(key) + "\"");
  for (const LibrarySong& song : library.check.songs) {
    if (song.slot != *slot) continue;
    std::optional<std::string_view> text = song_text(library.bytes, song.entry);
    if (!text) {
      return fail(printable(library.path) + ": slot " + std::to_string(*slot) +
                  ": the text lies outside the file");
    }
    io_.out.write(text->data(), static_cast<std::streamsize>(text->size()));
    io_.out.flush();
    return io_.out ? SONGLIB_OK : fail("standard output: cannot write");
  }
  return SONGLIB_FAILED;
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

int Songlib::header(const Loaded& library) {
  const LibraryCheck& check = library.check;
  if (!check.sound()) {
    return fail(printable(library.path) + ": breaks the library format; 'songlib check' tells how");
  }
  // Names that are empty or clash, also with the numbered form, get the slot number.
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

  std::ostream& out = io_.out;
  // The path goes into a comment: "*/" in it must not end the comment early.
  std::string path = printable(library.path);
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
  return SONGLIB_OK;
}

int Songlib::run(const std::vector<std::string>& args) {
  // Options may stand anywhere; "--" ends them.
  bool json = false, help = false, version = false, options_done = false;
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "-h" || arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else {
      return usage("unknown option '" + printable(arg) + "'");
    }
  }
  if (help) {
    io_.out << USAGE << HELP;
    return SONGLIB_OK;
  }
  if (version) {
    io_.out << "songlib " << SONGLIB_VERSION << "\n";
    return SONGLIB_OK;
  }
  if (operands.empty()) return usage("no command given");
  const std::string command = operands[0];
  operands.erase(operands.begin());
  if (command != "list" && command != "check" && command != "cat" && command != "header") {
    return usage("unknown command '" + printable(command) + "'");
  }
  if (json && command != "list") return usage("--json goes with list");
  size_t needed = command == "cat" ? 1 : 0;
  if (operands.size() < needed) return usage(command + ": which song? give a slot or a name");
  if (operands.size() > needed + 1) return usage(command + ": too many arguments");
  std::string path = operands.size() > needed ? operands.back() : DEFAULT_FILE;

  Loaded library;
  if (!load(path, &library)) return SONGLIB_FAILED;
  if (command == "list") return list(library, json);
  if (command == "check") return check(library);
  if (command == "cat") return cat(library, operands[0]);
  return header(library);
}

}  // namespace

int run_songlib(const std::vector<std::string>& args, SonglibIo& io) {
  return Songlib(io).run(args);
}

}  // namespace songpack
