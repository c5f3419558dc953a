// A song in the ring tone notation drawn as a piano roll, in SVG.
//
// Time runs left to right in rows of at most PIANO_ROLL_SECONDS_PER_ROW seconds, one under
// the other, so that a long song keeps a fixed width; each row is a group
// `<g class="row" transform="translate(0 Y)">` with the song's whole pitch range, bottom to
// top, its octaves' C lines labelled, a grid line each second and a time axis below it in
// seconds from the song's start. A note is a bar `<rect class="note" x y width height>` in the
// row of its start, at x = PIANO_ROLL_LEFT + (its start - the row's start) times
// PIANO_ROLL_PIXELS_PER_SECOND, PIANO_ROLL_SEMITONE high; one that runs past the row's end
// goes on in the next row as a bar of class "note continued". The song's name, tempo and
// length are the title.
//
// A group of voices is drawn in one roll, each voice's bars in its own colour (voice 1 the
// blue of a song alone), with a key of the colours under the title; a group's bar also has
// the class "voice-N" and carries data-voice="N" and data-note="I", I being the note's
// index among the voice's notes, pauses counted.
#pragma once

#include <string>
#include <vector>

#include "notation/group_voice.h"
#include "notation/rtttl.h"

namespace songpack {

constexpr double PIANO_ROLL_SECONDS_PER_ROW = 20;
constexpr double PIANO_ROLL_PIXELS_PER_SECOND = 60;
/// Where the time of a row starts, in pixels from the left.
constexpr double PIANO_ROLL_LEFT = 44;
/// The height of a semitone, in pixels.
constexpr double PIANO_ROLL_SEMITONE = 8;

/// The piano roll of `song`, as above.
std::string piano_roll_svg(const RtttlSong& song);

/// The piano roll of the group `group`'s voices, as above. REQUIRES: no voice's song is null.
std::string group_piano_roll_svg(const std::string& group, const std::vector<GroupVoice>& voices);

/// The colour of voice `number`'s bars, "#3b6fb6" for voice 1 (and a song alone).
const char* voice_colour(int number);

}  // namespace songpack
