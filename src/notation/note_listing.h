// The note listing of a song: each note as the device plays it, its start and length in
// milliseconds and its frequency in hertz, to the microsecond and the centihertz,
//
//   0.000 250.000 523.25
//   250.000 250.000 0.00
//
// one note a line (a pause has frequency 0.00); or the same as one JSON document. The lines
// are the device's own (firmware/src/songlib_notation_text.h), so listings made on a chip
// compare with these byte for byte.
#pragma once

#include <string>
#include <vector>

#include "notation/group_voice.h"
#include "notation/rtttl.h"

namespace songpack {

/// A line per note, each ended by a line break.
std::string note_listing(const RtttlSong& song);

/// {"name": ..., "tempo": ..., "length_ms": ..., "notes": [{"start_ms": ..., "length_ms": ...,
/// "frequency_hz": ..., "position": ...}, ...]}, the numbers written as in the listing.
std::string note_listing_json(const RtttlSong& song);

/// The notes of a group's voices, voice by voice, each line led by the voice's number:
/// "2 0.000 1200.000 130.81". REQUIRES: no voice's song is null.
std::string group_note_listing(const std::vector<GroupVoice>& voices);

/// {"group": ..., "length_ms": ..., "voices": [{"voice": ..., "name": ..., "tempo": ...,
/// "length_ms": ..., "notes": [...]}, ...]}: each voice as note_listing_json() has a song, with
/// its number; the group's length is the longest voice's.
std::string group_note_listing_json(const std::string& group,
                                    const std::vector<GroupVoice>& voices);

}  // namespace songpack
