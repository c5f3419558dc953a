// songlib check: every rule of the format, with --rtttl the notation of every text, and with
// --portable what some players read differently in it.
#include "cli/commands.h"
#include "cli/flag_arguments.h"
#include "import/song_import.h"
#include "notation/rtttl.h"

namespace songpack {
namespace {

// A text that breaks the notation is a broken rule; blanks in it a note.
void check_notation(const LibraryBytes& bytes, LibraryCheck* check) {
  for (const LibrarySong& song : check->songs) {
    std::optional<std::string_view> text = song_text(bytes, song.entry);
    if (!text) continue;
    RtttlParse parse = parse_rtttl(*text);
    if (!parse.ok) {
      check->findings.push_back({song.slot, rtttl_error_text(parse.error)});
    } else if (parse.song.first_blank) {
      check->notes.push_back({song.slot, "blanks in the notation, the first at byte " +
                                             std::to_string(*parse.song.first_blank) +
                                             "; some players stop at them"});
    }
  }
}

// The portable check's notes on every text, each naming its rule and byte (portable_check.h).
// A text the notation refuses is a broken rule already when `notation_checked`.
void check_portable_form(const LibraryBytes& bytes, bool notation_checked, LibraryCheck* check) {
  for (const LibrarySong& song : check->songs) {
    std::optional<std::string_view> text = song_text(bytes, song.entry);
    if (!text || (notation_checked && !parse_rtttl(*text).ok)) continue;
    for (const Diagnostic& message : portable_messages("", *text)) {
      check->notes.push_back({song.slot, message.text});
    }
  }
}

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int run_check(const std::vector<std::string>& args, CommandContext& context) {
  FlagArguments arguments;
  LoadedLibrary library;
  if (std::optional<int> end = start_library_command(args, context, 0, &arguments, &library)) {
    return *end;
  }
  if (arguments.has("--rtttl")) check_notation(library.bytes, &library.check);
  if (arguments.has("--portable")) {
    check_portable_form(library.bytes, arguments.has("--rtttl"), &library.check);
  }
  const LibraryCheck& check = library.check;
  std::ostream& out = context.io.out;
  for (const Finding& finding : check.findings) {
    out << printable(library.path) << ": ";
    if (finding.slot) out << "slot " << *finding.slot << ": ";
    out << finding.what << "\n";
  }
  const bool notes_break = arguments.has("--strict") && !check.notes.empty();
  if (check.sound() && !notes_break) out << "ok\n" << library_summary(check) << "\n";
  print_notes(context, library);
  if (check.sound() && !notes_break) return SONGLIB_OK;
  std::string broken;
  if (!check.sound()) broken = counted(check.findings.size(), "rule", "rules") + " broken";
  if (notes_break) {
    if (!broken.empty()) broken += ", and ";
    broken += counted(check.notes.size(), "note", "notes") + ", which --strict counts as broken";
  }
  return context.fail(printable(library.path) + ": " + broken);
}

}  // namespace songpack
