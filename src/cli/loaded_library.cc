#include "cli/loaded_library.h"

#include "check/library_checks.h"

namespace songpack {

bool load_library(CommandContext& context, const std::string& path, LoadedLibrary* library) {
  std::string head;
  uint64_t size = 0;
  Status loaded = context.io.load(path, LIBRARY_READ_LIMIT, &head, &size);
  if (!loaded.is_ok()) {
    context.fail(loaded.message());
    return false;
  }
  *library = open_library(path, std::move(head), size);
  return true;
}

int require_sound(CommandContext& context, const LoadedLibrary& library) {
  Status sound = songpack::require_sound(library);
  return sound.is_ok() ? SONGLIB_OK : context.fail(sound.message());
}

std::optional<FoundSong> find_song_text(CommandContext& context, const LoadedLibrary& library,
                                        const std::string& key) {
  FoundSong song;
  Status found = songpack::find_song_text(library, key, &song);
  if (!found.is_ok()) {
    context.fail(found.message());
    return std::nullopt;
  }
  return song;
}

void print_notes(CommandContext& context, const LoadedLibrary& library) {
  for (const Diagnostic& note : check_notes(library.check)) {
    context.io.out << format_diagnostic(note) << "\n";
  }
}

}  // namespace songpack
