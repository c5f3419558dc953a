// A song of a library read to be rendered, as `songlib render` and the page render it: the
// failures that stop a render before anything is written name the library and the slot.
// The renderings themselves are the notation's (wav_render.h, piano_roll.h,
// note_listing.h); how long a WAV may be, render_limits.h.
#pragma once

#include <cstddef>
#include <string>

#include "io/status.h"
#include "library/opened_library.h"
#include "notation/rtttl.h"
#include "notation/wav_render.h"

namespace songpack {

struct SongToRender {
  size_t slot = 0;
  RtttlSong song;
};

/// The song `key` (a slot or a name) of `library`, into `*found`; a failure when the library
/// breaks the format or holds no such song.
Status find_song_to_render(const OpenedLibrary& library, const std::string& key, FoundSong* found);

/// The song `found` of `library` read by the notation, into `*song`; a failure when its text
/// breaks the notation ("<library>: slot N: <why>; nothing written").
Status read_song_to_render(const OpenedLibrary& library, const FoundSong& found,
                           SongToRender* song);

/// Both of the above.
Status song_to_render(const OpenedLibrary& library, const std::string& key, SongToRender* song);

/// Whether a WAV of `song` is rendered with `options` under the cap of `max_seconds`: ok, or
/// the failure that says why not ("<library>: slot N: <why>").
Status wav_allowed(const OpenedLibrary& library, const SongToRender& song,
                   const RenderOptions& options, double max_seconds);

}  // namespace songpack
