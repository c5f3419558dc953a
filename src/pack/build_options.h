// What a run of the build reads and writes, and what it shows. songpack takes the defaults;
// `songlib pack` sets them from its options. The build itself is in build_driver.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "csource/macro_table.h"
#include "songlist/song_list_names.h"

namespace songpack {

enum ExitStatus { EXIT_OK = 0, EXIT_FAILED = 1 };

constexpr const char* LIBRARY_PATH = "songlib.dat";
constexpr std::string_view CLOSING_TEXT = "Songs are are packed to ";

/// How the song of a source is found.
enum class SongReading {
  MarkerLine,  // the lines after the first line holding PROGMEM, quotes and semicolons dropped
  CStrings,    // the string that initialises a declaration holding PROGMEM, read as C
};

/// What a run reads and writes, and what it shows. The defaults are songpack's.
struct BuildOptions {
  /// The tool's name, as messages give it.
  std::string program = "songpack";
  /// The program's own file, when a missing list should point to the examples that came
  /// with it (songpack's, which a double-click starts in its own folder); "" for none.
  std::string program_path;
  std::string list_path = SONG_LIST_PATH;
  /// A source is this followed by its list line.
  std::string source_folder = SONG_FOLDER;
  std::string library_path = LIBRARY_PATH;
  /// The library goes to standard output once it is whole, instead of to library_path. Its
  /// private file is then made in work_folder.
  bool library_to_output = false;
  std::string work_folder = ".";
  /// Where the scratch file is made, and, when kept, where it stays with the last text.
  std::string scratch_path = "tmp.txt";
  bool keep_scratch = true;
  /// Each list line in each pass and the closing line on standard output, then the key wait.
  bool show_list_lines = true;
  bool wait_for_key = true;
  /// A line "slot name bytes" for each song as it is packed: on standard output, or on
  /// standard error when the library goes to standard output.
  bool verbose = false;
  /// Any warning or failed song counts as an error: nothing is written.
  bool strict = false;
  /// A Make-style dependency file to write with the library, or empty for none.
  std::string depfile_path;
  SongReading reading = SongReading::MarkerLine;
  /// The C string reading's -D and -U options, in their order: the macros a compiler
  /// would be given, for the sources' #if lines.
  std::vector<MacroOption> macros;
  /// Each source is read once: the sizing pass keeps every text in the scratch file, and the
  /// library is written from there. Only where the scratch file is not kept, as its last
  /// text would then not stand alone in it.
  bool read_sources_once = false;
};

}  // namespace songpack
