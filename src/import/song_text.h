// Writing a song in the ring tone notation (rtttl.h) in its portable form:
//
//   name:d=8,o=5,b=125:c,4e6.,p,16g#
//
// lower case, no blanks, all three settings in the order d, o, b, each note as its duration
// (when not d=), letter, '#' for a sharp, octave (when not o=), then the dot, and 'b', never
// 'h'. The dot stands after the octave, where the published grammar of the notation has it
// (<duration> <note> <scale> <special-duration>). A pause carries no octave.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "notation/rtttl.h"

namespace songpack {

/// The tempos of the classic notation, which every player reads; the slowest is 25 and the
/// fastest 900, and those up to 250 are the ones to prefer.
constexpr int CLASSIC_TEMPOS[] = {25,  28,  31,  35,  40,  45,  50,  56,  63,  70,  80,
                                  90,  100, 112, 125, 140, 160, 180, 200, 225, 250, 285,
                                  320, 355, 400, 450, 500, 565, 635, 715, 800, 900};
/// Players that keep the tempo in a byte read at most this.
constexpr int BYTE_TEMPO_LIMIT = 255;
/// The octaves every player has; the parser also takes octave 8.
constexpr int PORTABLE_LOWEST_OCTAVE = 4;
constexpr int PORTABLE_HIGHEST_OCTAVE = 7;
/// The longest name of the classic notation.
constexpr size_t PORTABLE_NAME_SIZE = 10;

bool is_classic_tempo(int tempo);
/// The classic tempo nearest to `tempo` (by ratio) that is at most `fastest`.
int nearest_classic_tempo(double tempo, int fastest = BYTE_TEMPO_LIMIT);

/// The song's text in the portable form, with its own name, settings and notes. A pause's
/// octave is not written.
std::string song_text(const RtttlSong& song);

/// song_text(song).size(), without writing it.
size_t song_text_size(const RtttlSong& song);

/// Sets the song's default duration and octave to those that make song_text() shortest; of
/// octaves that do so equally, the one that leaves the fewest dotted notes with an octave
/// digit, since players differ on where the dot of such a note goes.
void choose_defaults(RtttlSong* song);

/// The text of one note, as song_text() writes it.
std::string note_text(const RtttlNote& note, int default_duration, int default_octave);

/// `name` cut to at most `size` bytes without cutting a UTF-8 sequence in two.
std::string cut_name(std::string_view name, size_t size);

/// A song's name cut to at most `size` bytes as cut_name() cuts it, then without the blanks
/// and ASCII punctuation a cut leaves at its end ("Castle on " is "Castle on"); "song" when
/// nothing is left. A name that fits is as it is.
std::string cut_song_name(std::string_view name, size_t size);

/// A name for a song called `name` that none of `taken` (compared without case) has: the name
/// itself, or it with " 2", " 3"... after it; a name of at most `size` bytes stays so, cut
/// by cut_song_name() to make room.
std::string unique_song_name(const std::string& name, size_t size,
                             const std::set<std::string>& taken);

/// `name` in lower case (ASCII), as unique_song_name() compares names.
std::string folded_name(std::string_view name);

/// A name from `name` that the notation and a header both carry: ':' becomes '-', a tab a
/// blank, what a header cannot hold '_', and blanks around it go; "song" when nothing is
/// left.
std::string clean_song_name(std::string_view name);

}  // namespace songpack
