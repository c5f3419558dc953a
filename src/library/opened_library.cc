#include "library/opened_library.h"

#include <utility>

namespace songpack {

OpenedLibrary open_library(std::string path, std::string head, uint64_t size) {
  OpenedLibrary library;
  library.path = std::move(path);
  library.head = std::move(head);
  library.size = size;
  library.check = check_library(library.bytes());
  return library;
}

Status require_sound(const OpenedLibrary& library) {
  if (library.check.sound()) return Status::ok();
  return Status::error_in(library.path, "breaks the library format; 'songlib check' tells how");
}

Status find_song_text(const OpenedLibrary& library, const std::string& key, FoundSong* song) {
  std::optional<size_t> slot = find_song(library.check, key);
  if (!slot) return Status::error_in(library.path, "no song \"" + printable(key) + "\"");
  std::optional<std::string_view> text =
      song_text(library.bytes(), song_in_slot(library.check, *slot)->entry);
  if (!text) {
    return Status::error_in(library.path,
                            "slot " + std::to_string(*slot) + ": the text lies outside the file");
  }
  *song = FoundSong{*slot, *text};
  return Status::ok();
}

}  // namespace songpack
