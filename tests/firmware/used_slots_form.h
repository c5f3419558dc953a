// The used-slots form of a library (songlib header --used-slots) and back: the tests and the
// fuzzer judge the firmware reader's reading of that form by the checker's verdict on the
// songlib.dat layout it stands for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "library/library_file.h"
#include "library/library_format.h"

namespace songpack {

/// The used-slots form of a sound library of `songs` filled slots: those slots, their
/// offsets moved back by the empty slots left out, then the texts; one empty slot for none.
inline std::string used_slots_form(const std::string& library, size_t songs) {
  if (songs == 0) return std::string(ENTRY_SIZE, '\0');
  const size_t left_out = (DIRECTORY_SLOTS - songs) * ENTRY_SIZE;
  std::string form;
  for (size_t slot = 0; slot < songs; ++slot) {
    DirectoryEntry entry = DirectoryEntry::decode(
        reinterpret_cast<const unsigned char*>(library.data()) + slot * ENTRY_SIZE);
    entry.offset = static_cast<uint16_t>(entry.offset - left_out);
    auto bytes = entry.encode();
    form.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return form + library.substr(HEADER_SIZE);
}

/// The songlib.dat layout that bytes of a shorter directory stand for, the directory running
/// to the first slot's offset: the empty slots put back and every offset of the directory
/// moved on by them. Nothing when the bytes are not of that form (the first slot empty, or
/// its offset no whole number of slots below HEADER_SIZE).
inline std::optional<std::string> songlib_dat_of(const std::string& bytes) {
  if (bytes == std::string(ENTRY_SIZE, '\0')) return std::string(HEADER_SIZE, '\0');
  if (bytes.size() < ENTRY_SIZE) return std::nullopt;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t directory = get_u16le(data + OFFSET_FIELD_AT);
  if (directory == 0 || directory % ENTRY_SIZE != 0 || directory >= HEADER_SIZE ||
      directory > bytes.size()) {
    return std::nullopt;
  }
  const size_t put_back = HEADER_SIZE - directory;
  std::string library;
  for (size_t at = 0; at < directory; at += ENTRY_SIZE) {
    std::string slot = bytes.substr(at, ENTRY_SIZE);
    if (slot != std::string(ENTRY_SIZE, '\0')) {
      unsigned char* field = reinterpret_cast<unsigned char*>(&slot[OFFSET_FIELD_AT]);
      put_u16le(field, static_cast<uint16_t>(get_u16le(field) + put_back));
    }
    library += slot;
  }
  return library + std::string(put_back, '\0') + bytes.substr(directory);
}

}  // namespace songpack
