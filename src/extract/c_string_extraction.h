// The C string reading of a song source: its songs are the strings that initialise
// declarations holding PROGMEM (csource/declaration_parser.h) in the code a compiler compiles
// (csource/c_source_reader.h: lines spliced, #if groups followed with the -D and -U options),
// each into a text of its own in the scratch file. A list line may name a declaration after a
// colon, or take all of them.
#pragma once

#include <string>
#include <vector>

#include "csource/declaration_parser.h"
#include "csource/macro_table.h"
#include "extract/scratch_file.h"
#include "extract/song_extraction.h"
#include "extract/source_warning.h"
#include "io/line_reader.h"
#include "io/status.h"

namespace songpack {

/// A list line of the C string reading: "songs.h", "songs.h:starwars" or "songs.h:*". A
/// colon names a declaration only when what follows it is an identifier or "*".
struct SelectedSource {
  std::string path;
  SongSelector selector;
};
SelectedSource parse_selection(const std::string& list_line);

struct CStringSongs {
  ExtractionOutcome outcome = ExtractionOutcome::Extracted;
  Status problem = Status::ok();
  /// For each text in the scratch file, in file order: its declaration's name.
  std::vector<std::string> names;
  std::vector<SourceWarning> warnings;
};

/// Fills the scratch file with the songs of `source` that `selector` asks for, one text
/// each, read with the compiler's -D and -U options `macros`; when there is none, or the
/// source fails (as one that would not compile fails), with one empty text.
CStringSongs read_c_strings(LineReader& source, const SongSelector& selector, ScratchFile& scratch,
                            const std::vector<MacroOption>& macros = {});

/// Reads the argument of a -D or -U option (`flag` 'D' or 'U') as gcc does (see
/// parse_macro_option), and refuses a definition no #define line could make. Returns false,
/// with `*error` set ("-D 1X: macro names must be identifiers"), when it is refused.
bool read_macro_option(char flag, std::string_view argument, MacroOption* option,
                       std::string* error);

}  // namespace songpack
