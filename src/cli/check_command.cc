// songlib check: every rule of the format, with --rtttl the notation of every text, and with
// --portable what some players read differently in it (check/library_checks.h); the groups
// of voices, and notes on those whose voices do not fit together.
#include "check/library_checks.h"
#include "cli/commands.h"
#include "cli/flag_arguments.h"
#include "library/library_listing.h"

namespace songpack {

int run_check(const std::vector<std::string>& args, CommandContext& context) {
  FlagArguments arguments;
  LoadedLibrary library;
  if (std::optional<int> end = start_library_command(args, context, 0, &arguments, &library)) {
    return *end;
  }
  CheckOptions options;
  options.notation = arguments.has("--rtttl");
  options.portable = arguments.has("--portable");
  options.strict = arguments.has("--strict");
  check_songs(library.bytes(), options, &library.check);
  std::ostream& out = context.io.out;
  for (const Diagnostic& finding : check_findings(library.path, library.check)) {
    out << format_diagnostic(finding) << "\n";
  }
  const Status verdict = check_verdict(library.path, library.check, options.strict);
  if (verdict.is_ok()) out << "ok\n" << library_summary(library.check) << "\n";
  write_group_lines(out, library.check);
  print_notes(context, library);
  return verdict.is_ok() ? SONGLIB_OK : context.fail(verdict.message());
}

}  // namespace songpack
