// The plan of an import: which headers to write under which names, and which lines to add to
// the song list, checked against the library's limits before anything is written. The
// command carries the plan out, or, when it is not ok, writes nothing.
//
// Songs' names: two songs of one import never share one (song_text.h's unique_song_name),
// and a renamed song is told.
// Names: each song's header is named by file_names.h from the song's name, unique within the
// output folder (the files there and the lines of the list, compared without case) by a
// "-2", "-3" ... suffix. Slot names, the first 11 bytes of a list line lower-cased, are made
// unique too: a header whose slot name another song has is renamed to a stem of 9 bytes or
// fewer and a suffix, within the 11 bytes, with a warning; or, when the caller keeps names,
// only the warning says that firmware looking the song up by name finds the first.
// A name that would make the header look like C code to the packer (PROGMEM, a comment's
// start) is changed, with a warning (song_header.h). Under Replace a header takes the spelling
// the list gives its name, or the folder's, and two spellings that disagree are refused.
// A song of several voices (SongToWrite::voice) is one song of one name whose voices are
// the headers GROUP.1.h ... GROUP.N.h, listed in order, GROUP of at most 7 bytes
// (file_names.h's group_stem) and of no group that the list, the folder or the plan has
// already (library/voice_groups.h): "duet-2" when "duet" is taken; under Replace, a group
// whose listed voices are all of this import's takes their place. A song of one voice never
// gets a header's name that reads as a voice of a group ("op.2.h" is "op_2.h").
// Limits (library_format.h): at most 96 songs in the list with the new ones, each text at
// most MAX_TEXT_SIZE bytes, and each starting at or below MAX_OFFSET, counting the texts
// already listed, whose sizes the caller gives, as the packer lays them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "songlist/song_list_file.h"

namespace songpack {

/// A song to write as a header.
struct SongToWrite {
  std::string text;         // the song text the header holds
  std::string origin;       // for the header's comment: "minuet.mid, track 2, channel 1"
  std::string source_file;  // for messages
  size_t source_line = 0;   // for messages; 0 for none
  /// A voice of a song of several: its number from 1, and how many voices there are, which
  /// follow one another from voice 1; 0 for a song of one voice.
  int voice = 0;
  int voices = 0;
};

struct LibraryState {
  std::vector<ListedSong> listed;         // the song list's lines, in order
  std::vector<std::string> folder_files;  // the names already in the output folder
};

enum class SlotNames {
  MakeUnique,  // rename a header whose slot name is taken
  Keep,        // keep the name, and warn
};

enum class ExistingFiles {
  Rename,   // a header never replaces a file: it takes the next free name
  Replace,  // a header replaces a file of its name; a line already listed is not added again
};

struct PlanOptions {
  SlotNames slot_names = SlotNames::MakeUnique;
  ExistingFiles existing = ExistingFiles::Rename;
};

struct PlannedFile {
  std::string file_name;   // in the output folder
  std::string text;        // the song text the header holds: its name unique, and no C code
  std::string identifier;  // the header's array
  std::string origin;      // for the header's comment (SongToWrite::origin)
  std::string slot_name;
  bool replaces = false;     // a file of this name is there and is replaced
  bool add_to_list = true;   // its list line is not listed yet
  uint64_t text_offset = 0;  // where the packer will put its text
  /// Of a voice of a song of several: its number, from 1, and the header's name had its
  /// group's name been free; 0 and empty for a song of one voice.
  int voice = 0;
  std::string wanted_name;
  size_t song = 0;  // its song's index among those planned
};

struct ImportPlan {
  bool ok = false;  // false: write nothing
  std::vector<PlannedFile> files;
  std::vector<std::string> list_lines;  // to add to the end of the song list, in order
  std::vector<Diagnostic> messages;
  size_t songs_listed = 0;    // in the list after the import
  uint64_t library_size = 0;  // of the library the list then packs to
};

ImportPlan plan_import(const std::vector<SongToWrite>& songs, const LibraryState& library,
                       const PlanOptions& options = {});

/// As above, but a text the plan holds as its song has it is taken from `*songs`, whose text
/// is left empty, so that the texts of an import are held once; and so is the origin of each
/// song planned. give_back_texts puts them back, for a plan made again.
ImportPlan plan_import_taking(std::vector<SongToWrite>* songs, const LibraryState& library,
                              const PlanOptions& options = {});
void give_back_texts(const ImportPlan& plan, std::vector<SongToWrite>* songs);

/// The header of a file of the plan (song_header.h), made when it is written rather than held
/// by the plan: a plan of many songs holds none of their headers.
std::string planned_header(const PlannedFile& file);

}  // namespace songpack
