#include "render/song_render.h"

#include "render/render_limits.h"

namespace songpack {
namespace {

std::string slot_words(const SongToRender& song) { return "slot " + std::to_string(song.slot); }

}  // namespace

Status find_song_to_render(const OpenedLibrary& library, const std::string& key, FoundSong* found) {
  Status sound = require_sound(library);
  return sound.is_ok() ? find_song_text(library, key, found) : sound;
}

Status read_song_to_render(const OpenedLibrary& library, const FoundSong& found,
                           SongToRender* song) {
  song->slot = found.slot;
  RtttlParse parse = parse_rtttl(found.text);
  if (!parse.ok) {
    return Status::error_in(library.path, slot_words(*song) + ": " + rtttl_error_text(parse.error) +
                                              "; nothing written");
  }
  song->song = std::move(parse.song);
  return Status::ok();
}

Status song_to_render(const OpenedLibrary& library, const std::string& key, SongToRender* song) {
  FoundSong found;
  Status located = find_song_to_render(library, key, &found);
  return located.is_ok() ? read_song_to_render(library, found, song) : located;
}

Status wav_allowed(const OpenedLibrary& library, const SongToRender& song,
                   const RenderOptions& options, double max_seconds) {
  const std::string refusal = wav_refusal(song.song, options, max_seconds);
  if (refusal.empty()) return Status::ok();
  return Status::error_in(library.path, slot_words(song) + ": " + refusal);
}

}  // namespace songpack
