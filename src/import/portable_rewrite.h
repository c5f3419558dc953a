// Writes a valid song in the portable form (portable_check.h) and says what that changed.
// What only the writing changes (blanks, capitals, 'h', the dot's place, the settings'
// order, settings left out) keeps the music as it is. What the form itself forbids changes
// it, and is said:
//   - a name of more than 10 bytes is cut to 10 or fewer, never ending in a blank or
//     punctuation (song_text.h);
//   - a tempo above 255 is halved, every note's duration value doubled, for as long as no
//     note is a 32nd, which keeps every length; then a tempo that is no classic one becomes
//     the nearest classic one, and the song plays that much faster or slower;
//   - notes in octave 8 move down an octave: the whole song when none is in octave 4, else
//     those notes alone;
//   - past the note limit the song ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import/portable_check.h"
#include "notation/rtttl.h"

namespace songpack {

struct PortableChange {
  PortableRule rule = PortableRule::NotParsed;
  std::string what;  // lower case, no final period
};

struct PortableRewrite {
  bool ok = false;                      // false when the parser refuses the text
  RtttlError error;                     // when not ok
  std::string text;                     // when ok: the portable form
  std::vector<PortableChange> changes;  // what the form changed, in the order of the rules
};

PortableRewrite rewrite_portable(std::string_view text, size_t note_limit = PORTABLE_NOTE_LIMIT);

/// The same for a song already parsed from `text`.
PortableRewrite rewrite_portable(std::string_view text, RtttlSong song,
                                 size_t note_limit = PORTABLE_NOTE_LIMIT);

}  // namespace songpack
