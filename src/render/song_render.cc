#include "render/song_render.h"

#include "render/render_limits.h"

namespace songpack {
namespace {

std::string slot_words(const SongToRender& song) { return "slot " + std::to_string(song.slot); }

}  // namespace

Status song_to_render(const OpenedLibrary& library, const std::string& key, SongToRender* song) {
  Status sound = require_sound(library);
  if (!sound.is_ok()) return sound;
  FoundSong found;
  Status located = find_song_text(library, key, &found);
  if (!located.is_ok()) return located;
  song->slot = found.slot;
  RtttlParse parse = parse_rtttl(found.text);
  if (!parse.ok) {
    return Status::error_in(library.path, slot_words(*song) + ": " + rtttl_error_text(parse.error) +
                                              "; nothing written");
  }
  song->song = std::move(parse.song);
  return Status::ok();
}

Status wav_allowed(const OpenedLibrary& library, const SongToRender& song,
                   const RenderOptions& options, double max_seconds) {
  const std::string refusal = wav_refusal(song.song, options, max_seconds);
  if (refusal.empty()) return Status::ok();
  return Status::error_in(library.path, slot_words(song) + ": " + refusal);
}

}  // namespace songpack
