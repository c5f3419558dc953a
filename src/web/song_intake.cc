#include "web/song_intake.h"

#include <algorithm>

#include "io/path_names.h"
#include "midi/midi_reader.h"
#include "pack/build_options.h"
#include "web/imported_songs.h"

namespace songpack {
namespace {

constexpr const char* LIST_NAME = "!flist";

// A collection of ring tones or a MIDI file, by its name or its first bytes.
bool is_for_import(const IncomingFile& file) {
  if (midi::looks_like_midi(file.bytes)) return true;
  std::string lower = base_name(file.path);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  for (const char* ending : {".txt", ".rtttl", ".rtx", ".mid", ".midi", ".abc"}) {
    const std::string suffix = ending;
    if (lower.size() > suffix.size() &&
        lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

// The song list nearest the top, or null.
const IncomingFile* find_song_list(const std::vector<IncomingFile>& files) {
  const IncomingFile* found = nullptr;
  auto depth = [](const std::string& path) { return std::count(path.begin(), path.end(), '/'); };
  for (const IncomingFile& file : files) {
    if (base_name(file.path) != LIST_NAME) continue;
    if (found == nullptr || depth(file.path) < depth(found->path) ||
        (depth(file.path) == depth(found->path) && file.path < found->path)) {
      found = &file;
    }
  }
  return found;
}

void take_folder(Workspace& workspace, std::vector<IncomingFile>& files, const IncomingFile& list,
                 IntakeReport* report) {
  const std::string folder = folder_prefix(list.path);
  const std::string list_path = list.path;
  workspace.clear();
  size_t left_out = 0;
  for (IncomingFile& file : files) {
    if (file.path.compare(0, folder.size(), folder) != 0) {
      ++left_out;
      continue;
    }
    if (!workspace.files().put(SONG_FOLDER + file.path.substr(folder.size()),
                               std::move(file.bytes))) {
      report->messages.push_back(
          {file.path + ": left out: a file of that name is a folder here", true});
    }
  }
  report->songs_listed = workspace.list_lines().size();
  report->messages.push_back(
      {list_path + ": " + std::to_string(report->songs_listed) + " songs listed"});
  if (left_out > 0) {
    // No problem: a project folder holds more than its songs.
    report->messages.push_back({std::to_string(left_out) + " files outside " +
                                (folder.empty() ? std::string("the folder") : folder) +
                                " left out"});
  }
}

void take_header(Workspace& workspace, IncomingFile& file, IntakeReport* report) {
  const std::string name = base_name(file.path);
  const bool replaced = workspace.files().find(Workspace::source_path(name)) != nullptr;
  if (name.empty() || !workspace.files().put(Workspace::source_path(name), std::move(file.bytes))) {
    report->messages.push_back({file.path + ": left out: no file can have that name here", true});
    return;
  }
  workspace.set_import_messages(name, {});  // they were about the song it replaces
  if (!workspace.listed(name)) {
    workspace.append_to_list(name);
    ++report->songs_listed;
    report->messages.push_back(
        {file.path + ": listed as slot " + std::to_string(workspace.list_lines().size() - 1)});
  } else {
    report->messages.push_back({file.path + (replaced ? ": replaced" : ": taken")});
  }
}

void take_import(Workspace& workspace, const IncomingFile& file, IntakeReport* report) {
  // A MIDI file of more notes than any song is refused by the reader itself, at the first
  // note past midi::MAX_NOTES, before memory for the rest is taken.
  size_t listed = 0;
  std::vector<IntakeMessage> said = import_into(workspace, file, &listed);
  report->messages.insert(report->messages.end(), said.begin(), said.end());
  report->songs_listed += listed;
}

}  // namespace

std::string intake_text(const IntakeMessage& message) {
  return message.diagnostic ? "songlib: " + format_diagnostic(*message.diagnostic) : message.text;
}

IntakeReport take_in(Workspace& workspace, std::vector<IncomingFile> files, IntakeKind kind) {
  IntakeReport report;
  if (kind == IntakeKind::Any || kind == IntakeKind::Folder) {
    if (const IncomingFile* list = find_song_list(files)) {
      take_folder(workspace, files, *list, &report);
      return report;
    }
  }
  // Sources in the order of their names, as a folder lists them.
  std::vector<IncomingFile*> sorted;
  for (IncomingFile& file : files) sorted.push_back(&file);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const IncomingFile* a, const IncomingFile* b) { return a->path < b->path; });
  for (IncomingFile* file : sorted) {
    const bool imported = kind == IntakeKind::RingTones || kind == IntakeKind::Midi ||
                          (kind == IntakeKind::Any && is_for_import(*file));
    if (imported) {
      take_import(workspace, *file, &report);
    } else {
      take_header(workspace, *file, &report);
    }
  }
  return report;
}

}  // namespace songpack
