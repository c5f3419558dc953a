#include "import/import_plan.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "import/file_names.h"
#include "import/song_header.h"
#include "import/song_text.h"
#include "io/status.h"
#include "library/library_format.h"
#include "library/voice_groups.h"

namespace songpack {
namespace {

std::string folded(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string song_name(std::string_view text) {
  std::string_view name = text.substr(0, text.find(':'));
  size_t start = name.find_first_not_of(" \t");
  size_t end = name.find_last_not_of(" \t");
  return start == std::string_view::npos ? "" : std::string(name.substr(start, end - start + 1));
}

class Planner {
 public:
  /// With `taking`, the songs themselves, whose texts the plan takes where it holds them as
  /// they are.
  Planner(const std::vector<SongToWrite>& songs, const LibraryState& library,
          const PlanOptions& options, std::vector<SongToWrite>* taking = nullptr)
      : songs_(songs), library_(library), options_(options), taking_(taking) {
    plan_.files.reserve(songs.size());
    plan_.list_lines.reserve(songs.size());
    new_songs_.reserve(songs.size());
    for (const std::string& file : library.folder_files) files_taken_.insert(folded(file));
    for (size_t i = 0; i < library.listed.size(); ++i) {
      const std::string& line = library.listed[i].list_line;
      files_taken_.insert(folded(line));
      listed_lines_[folded(line)] = i;
      slots_taken_.insert({slot_name(line), line});
    }
    sizes_.reserve(library.listed.size() + songs.size());
    for (const ListedSong& song : library.listed) sizes_.push_back(song.text_size);
  }

  // Song `index` of the import.
  void add(size_t index) {
    SongToWrite song = songs_[index];
    Diagnostic where{Severity::Error, song.source_file, song.source_line, 0, ""};
    give_unique_name(&song, where);
    if (std::optional<size_t> byte = header_unsafe_byte(song.text)) {
      where.text = "the song's byte " + std::to_string(*byte) + " (" +
                   printable(song.text.substr(*byte, 1)) +
                   ") cannot stand in a header as it is: the packer would drop or change it";
      plan_.messages.push_back(where);
      return;
    }
    PlannedFile file;
    file.text = name_without_code(song.text);
    if (file.text != song.text) {
      Diagnostic changed = where;
      changed.severity = Severity::Warning;
      changed.text = "the name \"" + printable(song_name(song.text)) +
                     "\" holds what the packer and songlib check take for C code: written as \"" +
                     printable(song_name(file.text)) + "\"";
      plan_.messages.push_back(changed);
    } else {
      // The song's own copy, of its text's size: the plan holds every text of the import.
      file.text = std::move(song.text);
      if (file.text == songs_[index].text) take_text(index);
    }
    file.song = index;
    std::string stem = stem_of_no_group(header_stem(song_name(file.text)));
    std::optional<std::string> name = free_file_name(stem, &file, &where.text);
    if (!name) {
      plan_.messages.push_back(where);
      return;
    }
    file.file_name = *name;
    file.slot_name = slot_name(file.file_name);
    auto owner = slots_taken_.find(file.slot_name);
    if (owner != slots_taken_.end() && folded(owner->second) != folded(file.file_name)) {
      where.severity = Severity::Warning;
      if (options_.slot_names == SlotNames::MakeUnique) {
        std::string wanted = file.file_name;
        file.file_name = unique_slot_file_name(stem, &file);
        file.slot_name = slot_name(file.file_name);
        where.text = "the slot name \"" + printable(owner->second.substr(0, NAME_TEXT_SIZE)) +
                     "\" of " + printable(wanted) + " is " + printable(owner->second) +
                     "'s: the header is " + printable(file.file_name) + " instead";
      } else {
        where.text = printable(file.file_name) + " and " + printable(owner->second) +
                     " share the slot name \"" + printable(file.slot_name) +
                     "\": firmware that looks songs up by name finds only the first";
      }
      plan_.messages.push_back(where);
    }
    files_taken_.insert(folded(file.file_name));
    slots_taken_.insert({file.slot_name, file.file_name});
    file.identifier = unique_identifier(file.file_name);
    file.origin = std::move(song.origin);
    take_origin(index);
    if (file.add_to_list) {
      plan_.list_lines.push_back(file.file_name);
      sizes_.push_back(file.text.size());
      new_songs_.push_back({plan_.files.size(), index});
    } else {
      sizes_[listed_lines_.at(folded(file.file_name))] = file.text.size();
    }
    plan_.files.push_back(std::move(file));
  }

  // The voices of a song of several, voice 1 first: one name for the song, and the headers
  // GROUP.1.h to GROUP.N.h of a group no list line or file has yet (or, under Replace, whose
  // listed voices this import replaces), listed in order.
  void add_group(size_t first, size_t count) {
    std::vector<SongToWrite> voices(songs_.begin() + static_cast<long>(first),
                                    songs_.begin() + static_cast<long>(first + count));
    Diagnostic where{Severity::Error, voices[0].source_file, voices[0].source_line, 0, ""};
    give_unique_name(&voices[0], where);
    const std::string name = song_name(voices[0].text);
    for (SongToWrite& voice : voices) {
      voice.text = name + voice.text.substr(voice.text.find(':'));
      if (std::optional<size_t> byte = header_unsafe_byte(voice.text)) {
        where.text = "the song's byte " + std::to_string(*byte) + " (" +
                     printable(voice.text.substr(*byte, 1)) +
                     ") cannot stand in a header as it is: the packer would drop or change it";
        plan_.messages.push_back(where);
        return;
      }
    }
    std::vector<PlannedFile> files(voices.size());
    for (size_t v = 0; v < voices.size(); ++v) {
      files[v].text = name_without_code(voices[v].text);
      if (files[v].text == voices[v].text && v > 0) files[v].text = std::move(voices[v].text);
    }
    if (files[0].text != voices[0].text) {
      Diagnostic changed = where;
      changed.severity = Severity::Warning;
      changed.text = "the name \"" + printable(name) +
                     "\" holds what the packer and songlib check take for C code: written as \"" +
                     printable(song_name(files[0].text)) + "\"";
      plan_.messages.push_back(changed);
    } else {
      files[0].text = std::move(voices[0].text);
    }
    const std::string stem = group_stem(song_name(files[0].text));
    std::optional<std::string> group = free_group_name(stem, &files, &where.text);
    if (!group) {
      plan_.messages.push_back(where);
      return;
    }
    for (size_t v = 0; v < voices.size(); ++v) {
      PlannedFile& file = files[v];
      file.voice = static_cast<int>(v + 1);
      file.song = first + v;
      if (file.text == songs_[first + v].text) take_text(first + v);
      file.wanted_name = voice_file_name(stem, file.voice);
      if (file.file_name.empty()) file.file_name = voice_file_name(*group, file.voice);
      file.slot_name = slot_name(file.file_name);
      files_taken_.insert(folded(file.file_name));
      slots_taken_.insert({file.slot_name, file.file_name});
      file.identifier = unique_identifier(file.file_name);
      file.origin = std::move(voices[v].origin);
      take_origin(first + v);
      if (file.add_to_list) {
        plan_.list_lines.push_back(file.file_name);
        sizes_.push_back(file.text.size());
        new_songs_.push_back({plan_.files.size(), first});
      } else {
        sizes_[listed_lines_.at(folded(file.file_name))] = file.text.size();
      }
      plan_.files.push_back(std::move(file));
    }
  }

  ImportPlan finish() {
    check_limits();
    plan_.ok = !has_error(plan_.messages);
    return std::move(plan_);
  }

 private:
  // Two songs of one import never share a name: the second is "Castle on 2", within the
  // portable form's 10 bytes when its name was within them.
  void give_unique_name(SongToWrite* song, Diagnostic where) {
    const size_t colon = song->text.find(':');
    if (colon == std::string::npos) return;
    const std::string name = song_name(song->text);
    const std::string unique = unique_song_name(name, PORTABLE_NAME_SIZE, names_taken_);
    names_taken_.insert(folded_name(unique));
    if (unique == name) return;
    song->text = unique + song->text.substr(colon);
    where.severity = Severity::Warning;
    where.text = "the name \"" + printable(name) + "\" is another song's of this import: this " +
                 "one is \"" + printable(unique) + "\"";
    plan_.messages.push_back(where);
  }

  // The song's text, which its planned file holds as it is, goes from the songs taken; so
  // does its origin, which its file holds.
  void take_text(size_t index) {
    if (taking_) std::string().swap((*taking_)[index].text);
  }
  void take_origin(size_t index) {
    if (taking_) std::string().swap((*taking_)[index].origin);
  }

  bool file_free(const std::string& name) const { return !files_taken_.count(folded(name)); }

  // Every name the group `group` has in the list, the folder or this plan: those whose slot
  // name reads as one of its voices.
  std::vector<std::string> names_of_group(const std::string& group) const {
    std::vector<std::string> names;
    auto look = [&](const std::string& name) {
      std::optional<SlotVoice> voice = slot_voice(slot_name(name));
      if (voice && voice->group == group) names.push_back(name);
    };
    for (const ListedSong& song : library_.listed) look(song.list_line);
    for (const std::string& file : library_.folder_files) look(file);
    for (const PlannedFile& file : plan_.files) look(file.file_name);
    return names;
  }

  // The name of a group for `stem` that no song and no file has: the stem, or it cut with
  // "-2", "-3"... after it. Under Replace, the stem itself when each of its names is one of
  // the voices' headers, which then replace their files, in the list's spelling or the
  // folder's (each file's name set in `*files`); nothing, with the reason in `*refusal`, when
  // a voice stands in two spellings.
  std::optional<std::string> free_group_name(const std::string& stem,
                                             std::vector<PlannedFile>* files,
                                             std::string* refusal) {
    const std::vector<std::string> there = names_of_group(stem);
    if (!there.empty() && options_.existing == ExistingFiles::Replace) {
      bool ours = true;
      for (const std::string& name : there) {
        bool voice_file = false;
        for (size_t v = 1; v <= files->size(); ++v) {
          voice_file = voice_file || folded(name) == folded(voice_file_name(stem, int(v)));
        }
        ours = ours && voice_file && !planned(name);
      }
      if (ours) {
        for (size_t v = 0; v < files->size(); ++v) {
          const std::string name = voice_file_name(stem, static_cast<int>(v + 1));
          if (file_free(name)) continue;
          std::optional<std::string> spelling = replaced_name(name, &(*files)[v], refusal);
          if (!spelling) return std::nullopt;
          (*files)[v].file_name = *spelling;
        }
        return stem;
      }
    }
    std::string group = stem;
    for (int n = 2; !names_of_group(group).empty(); ++n) {
      const std::string suffix = "-" + std::to_string(n);
      std::string cut = stem.substr(0, MAX_GROUP_NAME_SIZE - suffix.size());
      while (cut.size() > 1 && (cut.back() == '_' || cut.back() == '-')) cut.pop_back();
      group = cut + suffix;
    }
    return group;
  }

  // The header's name for `stem`: the first free one, or under Replace the name itself.
  // Nothing, with the reason in `*refusal`, when that name stands in two spellings.
  std::optional<std::string> free_file_name(const std::string& stem, PlannedFile* file,
                                            std::string* refusal) {
    std::string name = stem + std::string(HEADER_SUFFIX);
    if (!file_free(name) && options_.existing == ExistingFiles::Replace && !planned(name)) {
      return replaced_name(name, file, refusal);
    }
    for (int n = 2; !file_free(name); ++n)
      name = stem + "-" + std::to_string(n) + std::string(HEADER_SUFFIX);
    return name;
  }

  // Under Replace, the spelling of `name` to write: the list's, which the packer reads, or
  // else the one the folder holds. Two spellings that disagree are refused, naming both:
  // writing either would leave the other as it is, where the packer may read it.
  std::optional<std::string> replaced_name(const std::string& name, PlannedFile* file,
                                           std::string* refusal) {
    std::vector<std::string> there;
    for (const std::string& entry : library_.folder_files) {
      if (folded(entry) == folded(name)) there.push_back(entry);
    }
    auto listed = listed_lines_.find(folded(name));
    auto holds = [&](const std::string& spelling) {
      return std::find(there.begin(), there.end(), spelling) != there.end();
    };
    std::string spelling;
    if (listed != listed_lines_.end()) {
      spelling = library_.listed[listed->second].list_line;
      if (!there.empty() && !holds(spelling)) {
        *refusal = "--replace: the list names " + printable(spelling) + " and the folder holds " +
                   printable(there.front()) +
                   ", one name in two spellings: rename one so that both agree";
        return std::nullopt;
      }
    } else if (holds(name) || there.size() == 1) {
      spelling = holds(name) ? name : there.front();
    } else {
      *refusal = "--replace: the folder holds " + printable(there[0]) + " and " +
                 printable(there[1]) + ", one name in two spellings: keep one of them";
      return std::nullopt;
    }
    file->replaces = holds(spelling);
    file->add_to_list = listed == listed_lines_.end();
    return spelling;
  }

  // A name whose first 11 bytes no other song has: a short stem and a suffix within them.
  std::string unique_slot_file_name(const std::string& stem, PlannedFile* file) {
    file->replaces = false;
    file->add_to_list = true;
    for (int n = 2;; ++n) {
      std::string suffix = "-" + std::to_string(n);
      std::string name =
          stem.substr(0, NAME_TEXT_SIZE - suffix.size()) + suffix + std::string(HEADER_SUFFIX);
      if (file_free(name) && !slots_taken_.count(slot_name(name))) return name;
    }
  }

  bool planned(const std::string& name) const {
    for (const PlannedFile& file : plan_.files) {
      if (folded(file.file_name) == folded(name)) return true;
    }
    return false;
  }

  std::string unique_identifier(const std::string& file_name) {
    std::string base = c_identifier(file_name.substr(0, file_name.size() - HEADER_SUFFIX.size()));
    std::string identifier = base;
    for (int n = 2; identifiers_.count(identifier); ++n)
      identifier = base + "_" + std::to_string(n);
    identifiers_.insert(identifier);
    return identifier;
  }

  // Lays the texts out as the packer will, and tells the first song that does not fit.
  void check_limits() {
    size_t count = sizes_.size();
    plan_.songs_listed = count;
    if (count > DIRECTORY_SLOTS) {
      Diagnostic message = new_songs_.empty() ? Diagnostic{} : came_from(new_songs_.back());
      message.severity = Severity::Error;
      message.text = "the song list would hold " + std::to_string(count) +
                     " songs: a library has " + std::to_string(DIRECTORY_SLOTS) + " slots";
      plan_.messages.push_back(message);
    }
    // Past the slots, where each text would start says nothing more: the count is the news.
    const bool over = count > DIRECTORY_SLOTS;
    uint64_t offset = HEADER_SIZE;
    size_t next_new = 0;
    for (size_t i = 0; i < count; ++i) {
      bool is_new = i >= library_.listed.size();
      std::string name =
          is_new ? plan_.list_lines[i - library_.listed.size()] : library_.listed[i].list_line;
      std::string problem;
      if (over) {
        // Nothing more to say of this song.
      } else if (sizes_[i] > MAX_TEXT_SIZE) {
        problem = "its text of " + std::to_string(sizes_[i]) + " bytes is longer than the " +
                  std::to_string(MAX_TEXT_SIZE) + " a slot describes";
      } else if (offset > MAX_OFFSET) {
        problem = "its text would start at byte " + std::to_string(offset) +
                  " of the library, past " + std::to_string(MAX_OFFSET) +
                  ", the last a slot reaches";
      }
      if (is_new) {
        PlannedFile& file = plan_.files[new_songs_[next_new].file];
        file.text_offset = offset;
        if (!problem.empty()) {
          Diagnostic message = came_from(new_songs_[next_new]);
          message.severity = Severity::Error;
          message.text = printable(name) + ": " + problem;
          plan_.messages.push_back(message);
        }
        ++next_new;
      } else if (!problem.empty()) {
        plan_.messages.push_back(
            {Severity::Error, "", 0, 0, printable(name) + " (listed): " + problem});
      }
      offset += sizes_[i] + 1;
    }
    plan_.library_size = offset;
    for (PlannedFile& file : plan_.files) {
      if (!file.add_to_list) file.text_offset = offset_of(file.file_name);
    }
  }

  uint64_t offset_of(const std::string& list_line) const {
    uint64_t offset = HEADER_SIZE;
    size_t index = listed_lines_.at(folded(list_line));
    for (size_t i = 0; i < index; ++i) offset += sizes_[i] + 1;
    return offset;
  }

  // A song the list gains: its file in the plan, and the song of the import it is (of a
  // group, its first voice), which says where it came from.
  struct NewSong {
    size_t file;
    size_t song;
  };

  Diagnostic came_from(const NewSong& added) const {
    const SongToWrite& song = songs_[added.song];
    return {Severity::Error, song.source_file, song.source_line, 0, ""};
  }

  const std::vector<SongToWrite>& songs_;
  const LibraryState& library_;
  const PlanOptions& options_;
  std::vector<SongToWrite>* taking_;
  ImportPlan plan_;
  std::set<std::string> files_taken_;
  std::map<std::string, std::string> slots_taken_;  // slot name, the list line that has it
  std::map<std::string, size_t> listed_lines_;      // folded list line, its index
  std::set<std::string> identifiers_;
  std::set<std::string> names_taken_;  // the songs' names, folded
  std::vector<uint64_t> sizes_;        // every text of the list after the import
  std::vector<NewSong> new_songs_;
};

}  // namespace

std::string planned_header(const PlannedFile& file) {
  return song_header(file.text, file.identifier, file.origin);
}

namespace {

ImportPlan plan_songs(const std::vector<SongToWrite>& songs, const LibraryState& library,
                      const PlanOptions& options, std::vector<SongToWrite>* taking) {
  Planner planner(songs, library, options, taking);
  for (size_t i = 0; i < songs.size();) {
    const size_t voices = static_cast<size_t>(std::max(songs[i].voices, 0));
    if (songs[i].voice == 1 && voices >= 2 && i + voices <= songs.size()) {
      planner.add_group(i, voices);
      i += voices;
    } else {
      planner.add(i++);
    }
  }
  return planner.finish();
}

}  // namespace

ImportPlan plan_import(const std::vector<SongToWrite>& songs, const LibraryState& library,
                       const PlanOptions& options) {
  return plan_songs(songs, library, options, nullptr);
}

ImportPlan plan_import_taking(std::vector<SongToWrite>* songs, const LibraryState& library,
                              const PlanOptions& options) {
  return plan_songs(*songs, library, options, songs);
}

void give_back_texts(const ImportPlan& plan, std::vector<SongToWrite>* songs) {
  // Only a text the plan holds as its song has it was taken; no song's text is empty.
  for (const PlannedFile& file : plan.files) {
    SongToWrite& song = (*songs)[file.song];
    if (song.text.empty()) song.text = file.text;
    song.origin = file.origin;
  }
}

}  // namespace songpack
