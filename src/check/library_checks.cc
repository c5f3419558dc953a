#include "check/library_checks.h"

#include <optional>
#include <string_view>

#include "check/group_checks.h"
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

std::string about_slot(const Finding& finding) {
  return finding.slot ? "slot " + std::to_string(*finding.slot) + ": " + finding.what
                      : finding.what;
}

}  // namespace

void check_songs(const LibraryBytes& bytes, const CheckOptions& options, LibraryCheck* check) {
  if (options.notation) check_notation(bytes, check);
  if (options.portable) check_portable_form(bytes, options.notation, check);
  check_voice_groups(bytes, check);
}

std::vector<Diagnostic> check_findings(const std::string& path, const LibraryCheck& check) {
  std::vector<Diagnostic> findings;
  for (const Finding& finding : check.findings) {
    findings.push_back({Severity::Error, path, 0, 0, about_slot(finding), "", finding.slot});
  }
  return findings;
}

std::vector<Diagnostic> check_notes(const LibraryCheck& check) {
  std::vector<Diagnostic> notes;
  for (const Finding& note : check.notes) {
    notes.push_back({Severity::Note, "", 0, 0, about_slot(note), "", note.slot});
  }
  return notes;
}

Status check_verdict(const std::string& path, const LibraryCheck& check, bool strict) {
  const bool notes_break = strict && !check.notes.empty();
  if (check.sound() && !notes_break) return Status::ok();
  std::string broken;
  if (!check.sound()) broken = counted(check.findings.size(), "rule", "rules") + " broken";
  if (notes_break) {
    if (!broken.empty()) broken += ", and ";
    broken += counted(check.notes.size(), "note", "notes") + ", which --strict counts as broken";
  }
  return Status::error_in(path, broken);
}

}  // namespace songpack
