// A song of a library read to be rendered, as `songlib render` and the page render it: the
// failures that stop a render before anything is written name the library and the slot.
// The renderings themselves are the notation's (wav_render.h, piano_roll.h,
// note_listing.h); how long a WAV may be, render_limits.h.
//
// A piece is what a render plays: a song, or the voices of a group (library/voice_groups.h)
// together, named by the group's name or by a slot or name of any of its voices. A song of
// one voice renders as it always did.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "io/status.h"
#include "library/opened_library.h"
#include "notation/group_voice.h"
#include "notation/rtttl.h"
#include "notation/wav_render.h"

namespace songpack {

struct SongToRender {
  size_t slot = 0;
  RtttlSong song;
  int voice = 0;  // its number in its group; 0 for a song rendered alone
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

/// A song, or the voices of a group, read to be rendered.
struct PieceToRender {
  std::string group;                 // the group's name; empty for a song alone
  std::vector<SongToRender> voices;  // the song, or the group's voices by their numbers
  std::vector<FoundSong> found;      // the text of each, as the library holds it

  bool is_group() const { return !group.empty(); }
  std::vector<GroupVoice> group_voices() const;
};

/// The piece that `key` names in `library`, into `*piece`, its texts found but not yet read:
/// the song of a slot or name; the whole group when that song is a voice of one, or when
/// `key` is a group's name and no song's. With `voice` above 0, that voice of the group
/// alone, as a song. A failure when the library breaks the format or holds no such song or
/// voice.
Status find_piece_to_render(const OpenedLibrary& library, const std::string& key, int voice,
                            PieceToRender* piece);

/// The texts of `piece` read by the notation; a failure naming the first voice whose text
/// breaks it ("<library>: slot N: <why>; nothing written").
Status read_piece_to_render(const OpenedLibrary& library, PieceToRender* piece);

/// Both of the above.
Status piece_to_render(const OpenedLibrary& library, const std::string& key, int voice,
                       PieceToRender* piece);

/// Whether a WAV of `piece` is rendered with `options` under the cap of `max_seconds`, as
/// wav_allowed() says of a song; a group as long as its longest voice ("<library>: group
/// duet: <why>").
Status piece_wav_allowed(const OpenedLibrary& library, const PieceToRender& piece,
                         const RenderOptions& options, double max_seconds);

/// The WAV of `piece` to `sink`: the song's, or the group's voices mixed (write_mixed_wav).
void write_piece_wav(const PieceToRender& piece, const RenderOptions& options,
                     const std::function<void(std::string_view)>& sink);

/// The note listing of `piece` (note_listing.h), as text or as JSON; a group's with each
/// voice's number.
std::string piece_note_listing(const PieceToRender& piece, bool json);

/// The piano roll of `piece` (piano_roll.h); a group's with each voice in its colour.
std::string piece_piano_roll(const PieceToRender& piece);

}  // namespace songpack
