// songlib import: ring tone collections and MIDI files into song headers in the project's own
// style, each added to the song list. Everything is read and planned first (import_plan.h):
// the library's limits are checked with the songs already listed, and nothing is written
// when the plan fails or an input does (unless --keep); then the headers and the list are
// written as one, one import at a time (song_list_update.h).
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <utility>

#include "cli/command_context.h"
#include "cli/commands.h"
#include "cli/import_arguments.h"
#include "import/file_names.h"
#include "io/overwrite_check.h"
#include "io/status.h"
#include "library/library_format.h"
#include "midi/midi_reader.h"
#include "notation/rtttl.h"
#include "songlist/song_list_file.h"
#include "songlist/song_list_update.h"

namespace songpack {
namespace {

// What the inputs gave, what went wrong with them, and what the import said of them, which
// is printed once the song list's count is known to fit.
struct Intake {
  std::vector<SongToWrite> songs;
  std::vector<Diagnostic> said;
  std::vector<bool> refused;  // for each song: kept though the parser refuses it
  size_t inputs_failed = 0;
  size_t songs_refused = 0;
};

void say(CommandContext& context, const Diagnostic& message) {
  context.io.err << "songlib: " << format_diagnostic(message) << "\n";
}

void note(CommandContext& context, const std::string& file, const std::string& text) {
  say(context, {Severity::Note, file, 0, 0, text});
}

// Imports `path` into `*intake`, with everything the import says about it.
void import_file(const std::string& path, const ImportOptions& options, CommandContext& context,
                 Intake* intake) {
  std::string bytes;
  uint64_t size = 0;
  Status loaded = context.io.load(path, midi::MAX_FILE_SIZE, &bytes, &size);
  if (loaded.is_ok() && size > midi::MAX_FILE_SIZE) {
    loaded = Status::error(printable(path) + ": " + std::to_string(size) +
                           " bytes: larger than a song file can be (16 MiB)");
  }
  if (!loaded.is_ok()) {
    intake->said.push_back({Severity::Error, "", 0, 0, loaded.message()});
    ++intake->inputs_failed;
    return;
  }
  SourceImport source = import_source_taking(path, std::move(bytes), options);
  bool failed = false;
  for (const Diagnostic& message : source.messages) {
    intake->said.push_back(message);
    // An error about a line is about one song of a collection; one about no line, the file.
    if (message.severity != Severity::Error) continue;
    if (message.line != 0 && !source.midi) {
      ++intake->songs_refused;
    } else {
      failed = true;
    }
  }
  if (failed) ++intake->inputs_failed;
  for (const ImportedSong& song : source.songs) {
    intake->refused.push_back(song.refused);
    if (song.refused) ++intake->songs_refused;
  }
  // Every song of the import is held here until it is written: of one file, the songs as
  // they come, with no room to spare.
  std::vector<SongToWrite> songs = songs_to_write(std::move(source), path);
  if (intake->songs.empty()) {
    intake->songs = std::move(songs);
  } else {
    intake->songs.insert(intake->songs.end(), std::make_move_iterator(songs.begin()),
                         std::make_move_iterator(songs.end()));
  }
}

// The library as it stands: the list's lines, the size of each one's song, and the names
// already in the folder, which may not be there yet. Returns false after saying why it cannot
// be known.
bool read_library(const ImportRequest& request, SongListUpdate& update, FileSystem& files,
                  CommandContext& context, LibraryState* library, bool* folder_exists) {
  SongListFile list;
  *library = LibraryState();
  Status status = update.read(&list, &library->folder_files, folder_exists);
  if (!status.is_ok()) {
    context.fail(status.message() + "; nothing written");
    return false;
  }
  library->listed = measure_listed_songs(files, path_in(request.folder, ""), list.lines);
  return true;
}

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string seconds(uint64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(us) / 1e6);
  return text;
}

// The song's name as the text gives it.
std::string name_of(const std::string& text) { return text.substr(0, text.find(':')); }

// Whether the notation's core reads every song of the plan, or it was kept on purpose.
bool songs_sound(const Intake& intake, const ImportPlan& plan) {
  for (size_t i = 0; i < plan.files.size() && i < intake.songs.size(); ++i) {
    if (!intake.refused[i] && !parse_rtttl(plan.files[i].text).ok) return false;
  }
  return true;
}

// Says, for each header, its slot and what the notation's core reads in it. Returns false
// when the core refuses a song that was not kept on purpose, which the import never makes.
bool tell_files(const ImportRequest& request, const Intake& intake, const ImportPlan& plan,
                size_t listed_before, CommandContext& context) {
  bool sound = true;
  size_t slot = listed_before;
  // A plan that is ok has a file for each song, in their order.
  for (size_t i = 0; i < plan.files.size() && i < intake.songs.size(); ++i) {
    const PlannedFile& file = plan.files[i];
    std::string text = file.add_to_list ? "slot " + std::to_string(slot++) : "listed already";
    if (file.replaces) text += ", replacing the file there";
    const std::string wanted = file.voice > 0
                                   ? file.wanted_name
                                   : header_stem(name_of(file.text)) + std::string(HEADER_SUFFIX);
    if (wanted != file.file_name) text += " (the name " + wanted + " is taken)";
    RtttlParse parse = parse_rtttl(file.text);
    if (parse.ok) {
      const size_t notes = parse.song.notes.size();
      text += ": \"" + printable(parse.song.name) + "\", " + std::to_string(notes) +
              (notes == 1 ? " note or pause, " : " notes and pauses, ") +
              seconds(parse.song.length_us);
    } else if (intake.refused[i]) {
      text += ": kept as written, which the notation's parser refuses";
    } else {
      say(context, {Severity::Error, path_in(request.folder, file.file_name), 0, 0,
                    rtttl_error_text(parse.error)});
      sound = false;
      continue;
    }
    note(context, path_in(request.folder, file.file_name), text + ", from " + file.origin);
  }
  return sound;
}

// The refusal, before anything is written, of a list or a replaced header that is one of the
// inputs; ok when there is none.
Status outputs_apart_from_inputs(const ImportRequest& request, const ImportPlan& plan,
                                 FileSystem& files) {
  std::vector<std::pair<std::string, const char*>> replaced;
  for (const PlannedFile& file : plan.files) {
    if (file.replaces) replaced.emplace_back(path_in(request.folder, file.file_name), "the header");
  }
  if (!plan.list_lines.empty()) replaced.emplace_back(request.list_path, "the song list");
  for (const auto& [output, what] : replaced) {
    for (const std::string& input : request.files) {
      Status apart = output_apart_from_input(files, host_path(output), ReplaceOptions{}, what,
                                             input, "the input");
      if (!apart.is_ok()) return apart;
    }
  }
  return Status::ok();
}

// Writes the headers and the list as one. Returns the outcome.
UpdateOutcome write_plan(const ImportRequest& request, const ImportPlan& plan,
                         SongListUpdate& update) {
  // Each header is made as it is written: the plan holds the texts, and no header stays.
  return update.commit(
      plan.files.size(),
      [&](size_t i) {
        const PlannedFile& file = plan.files[i];
        return UpdatedFile{path_in(request.folder, file.file_name), planned_header(file),
                           file.replaces};
      },
      plan.list_lines);
}

// Says how a commit ended. Returns the status to end with, or SONGLIB_OK when it is done.
int tell_commit(const UpdateOutcome& outcome, CommandContext& context) {
  if (outcome.committed) {
    // In place, and counted so: only its lasting through a power cut is in doubt.
    if (outcome.status.is_ok()) return SONGLIB_OK;
    context.fail(outcome.status.message());
    return SONGLIB_OK;
  }
  std::string left;
  for (const std::string& path : outcome.left) left += " " + printable(path);
  return context.fail(outcome.status.message() +
                      (left.empty() ? "; nothing written"
                                    : "; the list is as it was; written but not listed:" + left));
}

}  // namespace

int run_import(const std::vector<std::string>& args, CommandContext& context) {
  ImportRequest request;
  if (std::optional<int> end = read_import_arguments(args, context, &request)) return *end;
  WritingIo* io = context.io.writing;
  if (io == nullptr) return context.fail("import is not available here");

  Intake intake;
  for (const std::string& path : request.files) import_file(path, request.import, context, &intake);
  const bool failed = intake.inputs_failed > 0 || intake.songs_refused > 0;
  auto say_intake = [&]() {
    for (const Diagnostic& message : intake.said) say(context, message);
  };
  if (intake.songs.empty()) {
    say_intake();
    return context.fail("no song to import; nothing written");
  }

  // From the reading of the list to the end of the commit, the list is this run's alone.
  SongListUpdate update(io->files, request.folder, request.list_path);
  bool busy = false;
  Status turn = update.take_turn(false, !request.dry_run, &busy);
  if (turn.is_ok() && busy) {
    if (!request.wait) {
      return context.fail(printable(request.list_path) +
                          ": another import is adding to this list; nothing written (without "
                          "--no-wait, the import waits its turn)");
    }
    note(context, request.list_path,
         "another import is adding to this list: waiting for it to end");
    turn = update.take_turn(true, !request.dry_run, &busy);
  }
  if (!turn.is_ok()) return context.fail(turn.message() + "; nothing written");

  // A file that comes, or a list that changes, while the import runs is read and planned again.
  constexpr int PLAN_ATTEMPTS = 10;
  LibraryState library;
  ImportPlan plan;
  UpdateOutcome outcome;
  Status refusal = Status::ok();
  std::vector<Diagnostic> changes;
  bool folder_exists = false;
  for (int attempt = 0; attempt < PLAN_ATTEMPTS; ++attempt) {
    if (!read_library(request, update, io->files, context, &library, &folder_exists)) {
      return SONGLIB_FAILED;
    }
    // The plan takes the texts it holds as they are, and gives them back to be planned again.
    if (attempt > 0) give_back_texts(plan, &intake.songs);
    plan = plan_import_taking(&intake.songs, library, request.plan);
    const bool may_write = plan.ok && (intake.inputs_failed == 0 || request.keep) &&
                           songs_sound(intake, plan) && !request.dry_run;
    if (!may_write) break;
    refusal = outputs_apart_from_inputs(request, plan, io->files);
    if (!refusal.is_ok()) break;
    outcome = write_plan(request, plan, update);
    if (outcome.changed.empty()) break;
    const bool list = outcome.changed == request.list_path;
    changes.push_back({Severity::Note, outcome.changed, 0, 0,
                       list ? "changed while the import ran: read and planned again"
                            : "came while the import ran, and is left as it is: planned again"});
    outcome.status = Status::error(printable(outcome.changed) + ": keeps changing");
  }
  // More songs than slots: that alone, in one line, before any song's message.
  if (plan.songs_listed > DIRECTORY_SLOTS) {
    return context.fail(printable(request.list_path) + ": the song list would hold " +
                        std::to_string(plan.songs_listed) + " songs (" +
                        std::to_string(library.listed.size()) + " listed, " +
                        std::to_string(plan.list_lines.size()) + " to add): a library has " +
                        std::to_string(DIRECTORY_SLOTS) + " slots; nothing written");
  }
  say_intake();
  for (const Diagnostic& message : plan.messages) say(context, message);
  if (!plan.ok) return context.fail("nothing written");
  if (intake.inputs_failed > 0 && !request.keep) {
    return context.fail(counted(intake.inputs_failed, "input", "inputs") +
                        " failed; nothing written (--keep imports the rest)");
  }
  for (const Diagnostic& message : changes) say(context, message);
  if (!tell_files(request, intake, plan, library.listed.size(), context)) {
    return context.fail("nothing written");
  }
  const std::string summary =
      counted(plan.list_lines.size(), "line", "lines") +
      (request.dry_run ? " to add; " : " added; ") + counted(plan.songs_listed, "song", "songs") +
      " listed, a library of " + std::to_string(plan.library_size) + " bytes";
  if (request.dry_run) {
    note(context, request.list_path, summary + "; nothing written (--dry-run)");
    return failed ? SONGLIB_FAILED : SONGLIB_OK;
  }
  if (!refusal.is_ok()) return context.fail(refusal.message());
  if (outcome.committed) {
    for (const std::string& folder : update.made_folders()) note(context, folder, "folder made");
  }
  if (int status = tell_commit(outcome, context)) return status;
  note(context, request.list_path, summary);
  return failed || !outcome.status.is_ok() ? SONGLIB_FAILED : SONGLIB_OK;
}

}  // namespace songpack
