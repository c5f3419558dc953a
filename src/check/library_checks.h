// Every check of a library file that `songlib check` makes and the page shows: the format's
// rules (library_check.h), and on request the notation of every text and what some players
// read differently in it (the portable form); each finding and note as a diagnostic, and the
// verdict.
#pragma once

#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "io/status.h"
#include "library/library_check.h"

namespace songpack {

struct CheckOptions {
  bool notation = false;  // a text that breaks the notation is a broken rule, blanks a note
  bool portable = false;  // the portable form's notes on every text the notation reads
  bool strict = false;    // notes count as broken rules
};

/// Adds to `check`, made of `bytes`, what `options` ask beyond the format's rules, and the
/// notes on its groups of voices (group_checks.h).
void check_songs(const LibraryBytes& bytes, const CheckOptions& options, LibraryCheck* check);

/// The broken rules of the library `path`: "<path>: slot N: what", or "<path>: what" for one
/// about no slot. Errors, each with its slot.
std::vector<Diagnostic> check_findings(const std::string& path, const LibraryCheck& check);

/// The check's notes: "note: slot N: what", each with its slot.
std::vector<Diagnostic> check_notes(const LibraryCheck& check);

/// Whether the library passes: ok, or the failure that counts what is broken ("<path>: 2
/// rules broken, and 3 notes, which --strict counts as broken").
Status check_verdict(const std::string& path, const LibraryCheck& check, bool strict);

}  // namespace songpack
