#include "pack/song_reading.h"

#include <cerrno>

#include "extract/c_string_extraction.h"
#include "extract/source_review.h"
#include "io/line_reader.h"
#include "pack/build_context.h"
#include "pack/list_hints.h"

namespace songpack {
namespace {

// The marker-line rule. Warnings are said once, so the source is looked at in the sizing
// pass only.
void read_marker_line(LineReader& source, ScratchFile& scratch, Pass pass, LineSongs* songs,
                      std::vector<SourceWarning>* warnings) {
  SourceReview review;
  songs->outcome =
      extract_song(source, scratch, &songs->problem, pass == Pass::Sizing ? &review : nullptr);
  if (pass == Pass::Sizing && songs->outcome == ExtractionOutcome::Extracted) {
    *warnings = review.finish();
  }
}

void read_declarations(LineReader& source, const SongSelector& selector,
                       const std::vector<MacroOption>& macros, ScratchFile& scratch,
                       LineSongs* songs, std::vector<SourceWarning>* warnings) {
  CStringSongs read = read_c_strings(source, selector, scratch, macros);
  songs->outcome = read.outcome;
  songs->problem = read.problem;
  // A declaration asked for by name, or one of all, is named after itself.
  if (selector.kind != SongSelector::Kind::First) songs->names = read.names;
  *warnings = std::move(read.warnings);
}

}  // namespace

std::optional<LineSongs> read_line_songs(BuildContext& build, const ListLine& line,
                                         size_t line_number, Pass pass) {
  const BuildOptions& options = build.options;
  const bool c_strings = options.reading == SongReading::CStrings;
  SelectedSource selected =
      c_strings ? parse_selection(line.bytes) : SelectedSource{line.bytes, {}};
  const std::string path = options.source_folder + selected.path;
  LineReader source = line.too_long()
                          ? LineReader::refused(io_error(options.source_folder + shown(line),
                                                         "cannot open", ENAMETOOLONG))
                          : LineReader(build.files, path);
  if (pass == Pass::Sizing && !line.too_long()) build.note_source(source.path(), source);
  LineSongs songs;
  std::vector<SourceWarning> warnings;
  if (c_strings) {
    read_declarations(source, selected.selector, options.macros, build.scratch, &songs, &warnings);
  } else {
    read_marker_line(source, build.scratch, pass, &songs, &warnings);
  }
  source.close();
  if (songs.outcome == ExtractionOutcome::ScratchFailed) {
    build.report.stop(songs.problem);
    return std::nullopt;
  }
  songs.texts = build.scratch.texts();
  if (songs.names.size() != songs.texts.size()) songs.names.assign(songs.texts.size(), line.bytes);
  if (pass == Pass::Sizing) {
    // Said once: the writing pass meets the same problem again.
    if (songs.outcome != ExtractionOutcome::Extracted) {
      say_unread_song(build, line_number, line, songs.problem);
    } else {
      build.report.source_warnings(source.path(), warnings, line_number - 1);
    }
    if (!line.too_long()) {
      review_list_line_name(build, line_number, selected.path,
                            songs.outcome != ExtractionOutcome::SourceNotOpen);
    }
  }
  return songs;
}

}  // namespace songpack
