// The state one build shares between its phases: the options, the console and files, the
// directory the sizing pass fills, the scratch file, the library's private file, and the
// list as the sizing pass read it.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "extract/scratch_file.h"
#include "io/byte_file.h"
#include "io/console.h"
#include "io/file_system.h"
#include "io/line_reader.h"
#include "library/library_file.h"
#include "library/library_format.h"
#include "pack/build_options.h"
#include "pack/build_report.h"
#include "pack/line_songs.h"
#include "songlist/list_lines.h"

namespace songpack {

struct BuildContext {
  BuildContext(FileSystem& files_in, Console& console_in, const BuildOptions& options_in,
               std::vector<Diagnostic>* diagnostics)
      : files(files_in),
        console(console_in),
        options(options_in),
        report(console_in, options_in, diagnostics),
        scratch(files_in, options_in.scratch_path, MAX_TEXT_SIZE) {
    if (options.read_sources_once) scratch.keep_every_text(KEPT_TEXTS_LIMIT);
  }

  /// Where the texts a library that fits the format can hold end in a scratch file that
  /// keeps them all: the last starts at MAX_OFFSET at the latest and is MAX_TEXT_SIZE long
  /// at most, and the file holds neither the directory nor the zero bytes.
  static constexpr uint64_t KEPT_TEXTS_LIMIT = MAX_OFFSET - HEADER_SIZE + MAX_TEXT_SIZE;

  /// A new handle on the library's private file, which the sizing pass made.
  ByteFile open_library();
  /// Notes a source opened, for the depfile and the check that no output overwrites it:
  /// each once, in the order first met, with the file it is where the open told.
  void note_source(const std::string& path, const LineReader& source) {
    if (!sources_seen.insert(path).second) return;
    sources.push_back(path);
    FileIdentity identity;
    source_identities.push_back(source.identity(&identity) ? std::optional(identity)
                                                           : std::nullopt);
  }

  FileSystem& files;
  Console& console;
  const BuildOptions& options;
  BuildReport report;
  SongDirectory directory;
  ScratchFile scratch;
  std::unique_ptr<Replacement> library;
  std::vector<std::string> sources;
  std::vector<std::optional<FileIdentity>> source_identities;
  std::set<std::string> sources_seen;
  /// The list lines as the sizing pass read them while the slots lasted, and what each gave.
  std::vector<ListLine> list_lines;
  std::vector<LineSongs> sized;
  /// Every song the list gave, also those past the slots.
  size_t songs_listed = 0;
};

}  // namespace songpack
