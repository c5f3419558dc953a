// Which parts of a source (a MIDI file's voices, a channel of a track each, or an ABC tune's
// voices) make the voices of a song of several voices: the parts the caller gives, in their
// order; or by default the melody (melody_voice.h) as voice 1, the lowest line of the others
// as the last voice, and between them the others the melody score likes best, from the
// highest line down. Percussion is never taken by default.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "import/melody_voice.h"
#include "midi/midi_file.h"

namespace songpack {

struct ChosenPart {
  VoicePick pick;      // its notes and measures
  std::string reason;  // why it was taken, in one line; empty when the caller gave it
};

struct PartsPick {
  bool ok = false;
  std::string error;  // when not ok
  /// The parts taken, in the order of the voices: at most `count`, fewer when the file has
  /// fewer. The last is the lowest line when the parts were chosen, not given.
  std::vector<ChosenPart> parts;
  std::vector<VoiceSummary> others;  // every part not taken, in the file's order
  bool chosen = false;               // by default, not given
};

/// Up to `count` parts of `file`: those `given` (each as pick_voice() takes it), or, when
/// `given` is empty, chosen as above. `label` gives a part the name its source knows it by
/// (an ABC tune's "voice S"), before anything is said of it.
PartsPick pick_parts(const midi::File& file, const std::vector<VoiceSelector>& given, size_t count,
                     const std::function<void(VoiceSummary*)>& label);

}  // namespace songpack
