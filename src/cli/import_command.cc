// songlib import: ring tone collections and MIDI files into song headers in the project's own
// style, each added to the song list. Everything is read and planned first (import_plan.h):
// the library's limits are checked with the songs already listed, and nothing is written
// when the plan fails or an input does (unless --keep); then the headers and the list are
// written as one (file_batch.h).
#include <cerrno>
#include <cstdio>

#include "cli/command_context.h"
#include "cli/commands.h"
#include "cli/import_arguments.h"
#include "import/file_names.h"
#include "io/status.h"
#include "library/library_format.h"
#include "midi/midi_reader.h"
#include "notation/rtttl.h"
#include "songlist/file_batch.h"
#include "songlist/song_list_file.h"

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
  SourceImport source = import_source(path, bytes, options);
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
  for (SongToWrite& song : songs_to_write(source, path)) intake->songs.push_back(std::move(song));
}

// The library as it stands: the list's lines, the size of each one's song, and the names
// already in the folder, which may not be there yet. Returns false after saying why it cannot
// be known.
bool read_library(const ImportRequest& request, FileSystem& files, CommandContext& context,
                  SongListFile* list, LibraryState* library, bool* folder_exists) {
  Status status = read_song_list(files, request.list_path, list);
  if (status.is_ok()) {
    library->listed = measure_listed_songs(files, path_in(request.folder, ""), list->lines);
    // A folder that is not there yet holds no file.
    const int error = files.list_folder(request.folder, &library->folder_files);
    *folder_exists = error == 0;
    if (error != 0 && error != ENOENT) {
      library->folder_files.clear();
      status = io_error(request.folder.empty() ? "." : request.folder, "cannot list", error);
    }
  }
  if (!status.is_ok()) context.fail(status.message());
  return status.is_ok();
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

// Says, for each header, its slot and what the notation's core reads in it. Returns false
// when the core refuses a song that was not kept on purpose, which the import never makes.
bool tell_files(const ImportRequest& request, const Intake& intake, const ImportPlan& plan,
                size_t listed_before, CommandContext& context) {
  bool sound = true;
  size_t slot = listed_before;
  // A plan that is ok has a file for each song, in their order.
  for (size_t i = 0; i < plan.files.size() && i < intake.songs.size(); ++i) {
    const PlannedFile& file = plan.files[i];
    const SongToWrite& song = intake.songs[i];
    std::string text = file.add_to_list ? "slot " + std::to_string(slot++) : "listed already";
    if (file.replaces) text += ", replacing the file there";
    const std::string wanted = file_stem(name_of(file.text)) + std::string(HEADER_SUFFIX);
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
    note(context, path_in(request.folder, file.file_name), text + ", from " + song.origin);
  }
  return sound;
}

// Makes `folder` and the folders it is in that are not there, as mkdir -p does; `*made`
// gets each one made, outermost first.
Status make_folders(FileSystem& files, const std::string& folder, std::vector<std::string>* made) {
  for (size_t end = 0; end != std::string::npos;) {
    end = folder.find_first_of(files.backslash_separates_folders() ? "/\\" : "/", end + 1);
    const std::string prefix = folder.substr(0, end);
    if (prefix.empty() || prefix.back() == '/' || prefix.back() == ':') continue;
    int error = files.make_folder(prefix);
    if (error == EEXIST) continue;
    if (error) return io_error(prefix, "cannot make", error);
    made->push_back(prefix);
  }
  return Status::ok();
}

// Writes the headers and then the list as one. Returns the status to end with.
int write_plan(const ImportRequest& request, const ImportPlan& plan, const SongListFile& list,
               FileSystem& files, CommandContext& context) {
  FileBatch batch(files);
  for (const PlannedFile& file : plan.files) {
    const std::string path = path_in(request.folder, file.file_name);
    int error = 0;
    // The folder was listed a moment ago; a file may have come since.
    if (!file.replaces && files.open_for_reading(host_path(path), &error) != nullptr) {
      return context.fail(printable(path) +
                          ": is there now, and not the import's to replace; "
                          "nothing written");
    }
    Status added = batch.add(path, file.contents);
    if (!added.is_ok()) return context.fail(added.message() + "; nothing written");
  }
  if (!plan.list_lines.empty()) {
    Status added = batch.add(request.list_path, list_with_lines(list.bytes, plan.list_lines));
    if (!added.is_ok()) return context.fail(added.message() + "; nothing written");
  }
  std::vector<std::string> committed;
  Status done = batch.commit(&committed);
  if (!done.is_ok()) {
    std::string written;
    for (const std::string& path : committed) written += " " + printable(path);
    return context.fail(done.message() + "; the list is as it was" +
                        (written.empty() ? "" : "; written but not listed:" + written));
  }
  return SONGLIB_OK;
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

  SongListFile list;
  LibraryState library;
  bool folder_exists = false;
  if (!read_library(request, io->files, context, &list, &library, &folder_exists)) {
    return SONGLIB_FAILED;
  }
  ImportPlan plan = plan_import(intake.songs, library, request.plan);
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
  if (!folder_exists) {
    std::vector<std::string> made;
    Status status = make_folders(io->files, request.folder, &made);
    for (const std::string& folder : made) note(context, folder, "folder made");
    if (!status.is_ok()) return context.fail(status.message() + "; nothing written");
  }
  if (int status = write_plan(request, plan, list, io->files, context)) return status;
  note(context, request.list_path, summary);
  return failed ? SONGLIB_FAILED : SONGLIB_OK;
}

}  // namespace songpack
