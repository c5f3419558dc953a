#include "extract/c_string_extraction.h"

#include <algorithm>

#include "csource/c_source_reader.h"
#include "io/path_names.h"
#include "scan/byte_search.h"

namespace songpack {
namespace {

bool is_identifier(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  for (char c : text) {
    if (!is_word_byte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The scratch file as the declaration parser writes into it.
class ScratchTexts : public DeclaredTexts {
 public:
  explicit ScratchTexts(ScratchFile& scratch) : scratch_(scratch) {}
  void begin_text() override { scratch_.next_text(); }
  void write(const char* data, size_t n) override { scratch_.write(data, n); }
  void drop_text() override { scratch_.drop_text(); }

 private:
  ScratchFile& scratch_;
};

// What the source's songs say beyond themselves: more songs than the one packed, an empty one.
std::vector<SourceWarning> declaration_warnings(const DeclaredSongs& songs,
                                                const SongSelector& selector,
                                                const std::string& path) {
  std::vector<SourceWarning> warnings;
  if (selector.kind == SongSelector::Kind::First && songs.declarations > 1) {
    const std::string file = base_name(path);
    warnings.push_back({songs.second_line,
                        std::to_string(songs.declarations - 1) + " more song declaration" +
                            (songs.declarations > 2 ? "s follow" : " follows") +
                            " the one packed (" + printable(songs.names[0]) +
                            "); name one in the song list as " + file +
                            ":NAME, or take them all "
                            "with " +
                            file + ":*",
                        "more-declarations"});
  }
  if (songs.first_empty_line != 0) {
    warnings.push_back(
        {songs.first_empty_line,
         "the song text of " + printable(songs.first_empty_name) + " is empty or only blanks",
         "empty-text"});
  }
  return warnings;
}

// A source that would not compile: its first error, and how many more there are.
Status preprocessor_failure(const std::vector<LineMessage>& errors, uint64_t left_out,
                            const std::string& path) {
  const LineMessage& first = errors.front();
  std::string message = path + (first.line == 0 ? "" : ":" + std::to_string(first.line)) + ": " +
                        printable(first.message);
  const uint64_t more = errors.size() - 1 + left_out;
  if (more > 0) {
    message += " (and " + std::to_string(more) + " more error" + (more > 1 ? "s" : "") +
               " in its preprocessor lines)";
  }
  return Status::error(message);
}

// The warnings of the reading and of the declarations, in the order of their lines.
std::vector<SourceWarning> merged(const std::vector<LineMessage>& reading,
                                  std::vector<SourceWarning> declarations) {
  // The reading quotes the source's own tokens, which may hold any byte.
  for (const LineMessage& warning : reading) {
    declarations.push_back({warning.line, printable(warning.message), "preprocessor"});
  }
  std::stable_sort(declarations.begin(), declarations.end(),
                   [](const SourceWarning& a, const SourceWarning& b) { return a.line < b.line; });
  return declarations;
}

}  // namespace

bool read_macro_option(char flag, std::string_view argument, MacroOption* option,
                       std::string* error) {
  if (!parse_macro_option(flag, argument, option, error)) return false;
  MacroTable table;
  std::string problem;
  if (table.apply(*option, &problem)) return true;
  *error = std::string("-") + flag + " " + std::string(argument) + ": " + problem;
  return false;
}

SelectedSource parse_selection(const std::string& list_line) {
  size_t colon = list_line.rfind(':');
  if (colon != std::string::npos) {
    std::string_view after = std::string_view(list_line).substr(colon + 1);
    if (after == "*") {
      return {list_line.substr(0, colon), {SongSelector::Kind::All, ""}};
    }
    if (is_identifier(after)) {
      return {list_line.substr(0, colon), {SongSelector::Kind::Named, std::string(after)}};
    }
  }
  return {list_line, {SongSelector::Kind::First, ""}};
}

CStringSongs read_c_strings(LineReader& source, const SongSelector& selector, ScratchFile& scratch,
                            const std::vector<MacroOption>& macros) {
  CStringSongs result;
  result.problem = scratch.start_text();
  if (!result.problem.is_ok()) {
    result.outcome = ExtractionOutcome::ScratchFailed;
    return result;
  }
  scratch.drop_text();  // texts come with the songs
  auto empty_song = [&](ExtractionOutcome outcome, Status problem) {
    result.outcome = outcome;
    result.problem = std::move(problem);
    result.names.clear();
    result.warnings.clear();
    scratch.start_text();
  };
  if (!source.is_open()) {
    empty_song(ExtractionOutcome::SourceNotOpen, source.open_status());
  } else {
    ScratchTexts texts(scratch);
    DeclarationParser parser(selector, texts);
    CSourceReader reader(parser, macros);
    parser.read_by(&reader.lexer());
    for (std::string_view chunk = source.read_chunk(); !chunk.empty();
         chunk = source.read_chunk()) {
      reader.feed(chunk);
    }
    reader.finish();
    parser.finish();
    const DeclaredSongs& songs = parser.songs();
    result.names = songs.names;
    const std::string path = printable(source.path());
    const std::vector<LineMessage> errors = reader.errors();
    if (!source.read_status().is_ok()) {
      empty_song(ExtractionOutcome::SourceUnreadable, source.read_status());
    } else if (!errors.empty()) {
      empty_song(ExtractionOutcome::NoMarker,
                 preprocessor_failure(errors, reader.errors_left_out(), path));
    } else if (result.names.empty()) {
      empty_song(ExtractionOutcome::NoMarker,
                 Status::error(selector.kind == SongSelector::Kind::Named
                                   ? path + ": no song declaration named \"" +
                                         printable(selector.name) + "\""
                                   : path + ": no declaration holding PROGMEM is initialised "
                                            "with a string"));
    } else {
      result.warnings = merged(reader.warnings(), declaration_warnings(songs, selector, path));
    }
  }
  Status finished = scratch.finish_text();
  if (!finished.is_ok()) {
    result.outcome = ExtractionOutcome::ScratchFailed;
    result.problem = finished;
  }
  return result;
}

}  // namespace songpack
