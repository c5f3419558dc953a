// A voice of a group of voices, as the renderings of a group take it: its number in the
// group (1 the melody) and its song, read by the notation.
#pragma once

#include "notation/rtttl.h"

namespace songpack {

struct GroupVoice {
  int number = 0;
  const RtttlSong* song = nullptr;
};

}  // namespace songpack
