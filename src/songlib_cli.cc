#include "songlib_cli.h"

#include "io/status.h"
#include "library_check.h"
#include "library_listing.h"
#include "songlib_pack.h"

namespace songpack {
namespace {

constexpr const char* DEFAULT_FILE = "songlib.dat";

const char USAGE_COMMANDS[] =
    "usage: songlib list [--json] [FILE]\n"
    "       songlib check [--rtttl] [--strict] [FILE]\n"
    "       songlib cat SLOT|NAME [FILE]\n"
    "       songlib header [--array] [--progmem] [FILE]\n";
const char USAGE_END[] = "       songlib -h | --help | --version\n";

const char HELP_HEAD[] =
    "\n"
    "Reads a song library written by songpack (FILE defaults to songlib.dat), and packs\n"
    "one for builds.\n"
    "\n";

const char HELP[] =
    "  list     a row per filled slot: slot, name, offset, length, the text's start;\n"
    "           then how full the file is. --json prints the same as JSON.\n"
    "  check    checks every rule of the format; prints each broken rule, or ok,\n"
    "           then notes on texts that are empty or look like C code.\n"
    "           --rtttl also checks every text against the ring tone notation;\n"
    "           --strict counts notes as broken rules.\n"
    "  cat      writes one song's text to standard output, byte for byte.\n"
    "           SLOT is a slot number; NAME is matched as songpack forms names.\n"
    "  header   prints a C header with the format's constants and, per song, #defines\n"
    "           of its slot, offset and length. --array adds the library itself as a C\n"
    "           array, songlib_data; --progmem puts that array in AVR program memory.\n";

const char HELP_EXIT[] =
    "\n"
    "Exit status: 0 sound or done, 1 a broken or unreadable file or no such song, or a\n"
    "pack that reported a problem, 2 a usage error.\n";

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
    io_.err << "songlib: " << problem << "\n" << USAGE_COMMANDS << PACK_USAGE << USAGE_END;
    return SONGLIB_USAGE;
  }
  int fail(const std::string& message) {
    io_.err << "songlib: " << message << "\n";
    return SONGLIB_FAILED;
  }
  bool load(const std::string& path, Loaded* loaded);
  int list(const Loaded& library, bool json);
  int check(const Loaded& library, bool strict);
  int cat(const Loaded& library, const std::string& key);
  int header(const Loaded& library, const HeaderOptions& options);
  void print_notes(const Loaded& library);

  SonglibIo& io_;
};

bool Songlib::load(const std::string& path, Loaded* loaded) {
  loaded->path = path;
  uint64_t size = 0;
  Status loaded_status = io_.load(path, LIBRARY_READ_LIMIT, &loaded->head, &size);
  if (!loaded_status.is_ok()) {
    fail(loaded_status.message());
    return false;
  }
  loaded->bytes = {loaded->head, size};
  loaded->check = check_library(loaded->bytes);
  return true;
}

void Songlib::print_notes(const Loaded& library) {
  for (const Finding& note : library.check.notes) {
    io_.out << "note: ";
    if (note.slot) io_.out << "slot " << *note.slot << ": ";
    io_.out << note.what << "\n";
  }
}

int Songlib::list(const Loaded& library, bool json) {
  const LibraryCheck& check = library.check;
  if (json) {
    write_listing_json(io_.out, library.path, library.bytes, check);
  } else if (check.has_directory) {
    write_listing_table(io_.out, library.bytes, check, io_.terminal_width);
    print_notes(library);
  }
  if (!check.sound()) {
    return fail(printable(library.path) + ": breaks the library format; 'songlib check' tells how");
  }
  return SONGLIB_OK;
}

int Songlib::check(const Loaded& library, bool strict) {
  const LibraryCheck& check = library.check;
  for (const Finding& finding : check.findings) {
    io_.out << printable(library.path) << ": ";
    if (finding.slot) io_.out << "slot " << *finding.slot << ": ";
    io_.out << finding.what << "\n";
  }
  const bool notes_break = strict && !check.notes.empty();
  if (check.sound() && !notes_break) io_.out << "ok\n" << library_summary(check) << "\n";
  print_notes(library);
  if (check.sound() && !notes_break) return SONGLIB_OK;
  auto count = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string broken;
  if (!check.sound()) broken = count(check.findings.size(), "rule", "rules") + " broken";
  if (notes_break) {
    if (!broken.empty()) broken += ", and ";
    broken += count(check.notes.size(), "note", "notes") + ", which --strict counts as broken";
  }
  return fail(printable(library.path) + ": " + broken);
}

int Songlib::cat(const Loaded& library, const std::string& key) {
  std::optional<size_t> slot = find_song(library.check, key);
  if (!slot) return fail(printable(library.path) + ": no song \"" + printable(key) + "\"");
  const LibrarySong* song = song_in_slot(library.check, *slot);
  std::optional<std::string_view> text = song_text(library.bytes, song->entry);
  if (!text) {
    return fail(printable(library.path) + ": slot " + std::to_string(*slot) +
                ": the text lies outside the file");
  }
  io_.out.write(text->data(), static_cast<std::streamsize>(text->size()));
  io_.out.flush();
  return io_.out ? SONGLIB_OK : fail("standard output: cannot write");
}

int Songlib::header(const Loaded& library, const HeaderOptions& options) {
  if (!library.check.sound()) {
    return fail(printable(library.path) + ": breaks the library format; 'songlib check' tells how");
  }
  write_c_header(io_.out, library.path, library.bytes, library.check, options);
  return SONGLIB_OK;
}

int Songlib::run(const std::vector<std::string>& args) {
  // pack has options of its own, which take values: it parses all the words but its name.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") break;
    if (args[i].empty() || args[i][0] == '-') continue;
    if (args[i] != "pack") break;
    std::vector<std::string> rest(args.begin(), args.begin() + static_cast<long>(i));
    rest.insert(rest.end(), args.begin() + static_cast<long>(i) + 1, args.end());
    for (const std::string& word : rest) {
      if (word == "-h" || word == "--help") {
        io_.out << USAGE_COMMANDS << PACK_USAGE << USAGE_END << HELP_HEAD << PACK_HELP << HELP_EXIT;
        return SONGLIB_OK;
      }
    }
    if (io_.pack == nullptr) return fail("pack is not available here");
    std::string problem;
    int status = run_pack(rest, *io_.pack, &problem);
    if (status == SONGLIB_USAGE) return usage(problem);
    return status;
  }
  // Options may stand anywhere; "--" ends them.
  bool json = false, help = false, version = false, options_done = false;
  bool rtttl = false, strict = false;
  HeaderOptions header_options;
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--rtttl") {
      rtttl = true;
    } else if (arg == "--strict") {
      strict = true;
    } else if (arg == "--array") {
      header_options.array = true;
    } else if (arg == "--progmem") {
      header_options.array = header_options.progmem = true;
    } else if (arg == "-h" || arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else {
      return usage("unknown option '" + printable(arg) + "'");
    }
  }
  if (help) {
    io_.out << USAGE_COMMANDS << PACK_USAGE << USAGE_END << HELP_HEAD << HELP << PACK_HELP
            << HELP_EXIT;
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
  if ((rtttl || strict) && command != "check") {
    return usage(std::string(rtttl ? "--rtttl" : "--strict") + " goes with check");
  }
  if (header_options.array && command != "header") {
    return usage(std::string(header_options.progmem ? "--progmem" : "--array") +
                 " goes with header");
  }
  size_t needed = command == "cat" ? 1 : 0;
  if (operands.size() < needed) return usage(command + ": which song? give a slot or a name");
  if (operands.size() > needed + 1) return usage(command + ": too many arguments");
  std::string path = operands.size() > needed ? operands.back() : DEFAULT_FILE;

  Loaded library;
  if (!load(path, &library)) return SONGLIB_FAILED;
  if (rtttl) check_notation(library.bytes, &library.check);
  if (command == "list") return list(library, json);
  if (command == "check") return check(library, strict);
  if (command == "cat") return cat(library, operands[0]);
  return header(library, header_options);
}

}  // namespace

int run_songlib(const std::vector<std::string>& args, SonglibIo& io) {
  return Songlib(io).run(args);
}

}  // namespace songpack
