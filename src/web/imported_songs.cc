#include "web/imported_songs.h"

#include <set>

#include "import/song_import.h"
#include "pack/build_options.h"
#include "songlist/song_list_file.h"

namespace songpack {
namespace {

// The names in the data folder: its files, and the folders below it.
std::vector<std::string> data_folder_names(const MemoryFileSystem& files) {
  const std::string folder = SONG_FOLDER;
  std::set<std::string> names;
  for (const std::string& path : files.paths()) {
    if (path.compare(0, folder.size(), folder) != 0) continue;
    const std::string rest = path.substr(folder.size());
    names.insert(rest.substr(0, rest.find('/')));
  }
  return std::vector<std::string>(names.begin(), names.end());
}

// Whether `message` is about `song`: a collection's messages name the song's line, a MIDI
// file's, which holds one song, are all about it.
bool is_about(const Diagnostic& message, const SongToWrite& song, bool midi) {
  return message.file == song.source_file && (midi || message.line == song.source_line);
}

}  // namespace

std::vector<IntakeMessage> import_into(Workspace& workspace, const IncomingFile& file,
                                       size_t* listed) {
  *listed = 0;
  const SourceImport source = import_source(file.path, file.bytes);
  const std::vector<SongToWrite> songs = songs_to_write(source, file.path);
  LibraryState library;
  library.listed = measure_listed_songs(workspace.files(), SONG_FOLDER, workspace.list_lines());
  library.folder_files = data_folder_names(workspace.files());
  const ImportPlan plan = plan_import(songs, library);
  std::vector<Diagnostic> messages = source.messages;
  messages.insert(messages.end(), plan.messages.begin(), plan.messages.end());

  std::vector<bool> placed(messages.size(), false);
  if (plan.ok) {
    for (size_t i = 0; i < plan.files.size(); ++i) {
      const PlannedFile& planned = plan.files[i];
      workspace.files().put(Workspace::source_path(planned.file_name), planned_header(planned));
      workspace.append_to_list(planned.file_name);
      std::vector<Diagnostic> about;
      for (size_t m = 0; m < messages.size(); ++m) {
        if (!placed[m] && is_about(messages[m], songs[i], source.midi)) {
          about.push_back(messages[m]);
          placed[m] = true;
        }
      }
      workspace.set_import_messages(planned.file_name, std::move(about));
    }
    *listed = plan.list_lines.size();
  }
  std::vector<IntakeMessage> report;
  for (size_t m = 0; m < messages.size(); ++m) {
    if (!placed[m]) report.emplace_back(messages[m], messages[m].severity == Severity::Error);
  }
  // The collection's lines that the parser refused.
  size_t left_out = 0;
  for (const Diagnostic& message : source.messages) {
    if (message.severity == Severity::Error && message.line != 0 && !source.midi) ++left_out;
  }
  std::string summary = file.path + ": " + std::to_string(*listed) +
                        (*listed == 1 ? " song listed" : " songs listed");
  if (left_out > 0) {
    summary += ", " + std::to_string(left_out) + (left_out == 1 ? " line" : " lines") + " left out";
  }
  if (!plan.ok && !songs.empty()) summary += ": the songs do not fit the library";
  report.emplace_back(summary, !plan.ok || songs.empty());
  return report;
}

}  // namespace songpack
