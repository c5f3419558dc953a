// The C header of a library for the firmware: the format's constants and, per song, #defines
// of its slot, offset and length under an identifier made from its name; optionally the
// library itself as a C array, in AVR program memory or not.
#pragma once

#include <ostream>
#include <string>

#include "library/library_check.h"

namespace songpack {

/// What a C header holds beyond the slots.
struct HeaderOptions {
  /// The whole library as a C array, songlib_data, of SONGLIB_DATA_SIZE bytes.
  bool array = false;
  /// The array in AVR program memory.
  bool progmem = false;
  /// The array holds the filled slots alone, the texts right after them, each offset counted
  /// in that shorter array (the firmware reader's used-slots form); the #defines give those
  /// offsets. A library of no song is one empty slot.
  bool used_slots = false;
};

/// A C header: the format's constants and, per song, #defines of its slot, offset and length;
/// with the array, the library itself. REQUIRES: check.sound().
void write_c_header(std::ostream& out, const std::string& library_path, const LibraryBytes& bytes,
                    const LibraryCheck& check, const HeaderOptions& options);

}  // namespace songpack
