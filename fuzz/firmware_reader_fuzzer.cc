// The firmware reader on any bytes: no read outside them, and it opens exactly the libraries
// that the checker calls sound (a used-slots form when the layout it stands for is), giving
// every text back as the checker sees it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "firmware/used_slots_form.h"
#include "library/library_check.h"
#include "songlib_reader.h"

namespace {

struct Card {
  const uint8_t* bytes;
  size_t size;
  static int read(void* context, uint32_t offset, uint8_t* dest, uint16_t count) {
    const Card* card = static_cast<const Card*>(context);
    if (uint64_t{offset} + count > card->size) abort();  // the reader must keep to the size
    std::memcpy(dest, card->bytes + offset, count);
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > songpack::LIBRARY_READ_LIMIT) return 0;
  std::string given(reinterpret_cast<const char*>(data), size);
  // The used-slots form is judged as the songlib.dat layout it stands for.
  std::string bytes = given;
  songpack::LibraryCheck check = songpack::check_library({bytes, bytes.size()});
  if (!check.sound()) {
    if (std::optional<std::string> library = songpack::songlib_dat_of(given)) {
      bytes = *library;
      check = songpack::check_library({bytes, bytes.size()});
    }
  }
  // A copy of just the right size, so that the sanitizer sees any read past it.
  uint8_t* exact = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(exact, data, size);
  Card card{exact, size};
  songlib from_memory, from_card;
  songlib_status in_memory = songlib_open_memory(&from_memory, exact, static_cast<uint32_t>(size));
  songlib_status on_card =
      songlib_open_reader(&from_card, Card::read, &card, static_cast<uint32_t>(size));
  if (in_memory != on_card) abort();
  if ((in_memory == SONGLIB_OK) != check.sound()) abort();
  for (songlib* lib : {&from_memory, &from_card}) {
    for (uint8_t slot = 0; slot < songlib_count(lib); ++slot) {
      songlib_song song;
      if (songlib_song_at(lib, slot, &song) != SONGLIB_OK) abort();
      char text[65535];  // the longest text and its zero byte
      uint16_t copied = 0;
      if (songlib_read_text(lib, &song, text, sizeof text, &copied) != SONGLIB_OK) abort();
      std::optional<std::string_view> expected =
          songpack::song_text({bytes, bytes.size()}, songpack::song_in_slot(check, slot)->entry);
      if (!expected || std::string_view(text, copied) != *expected) abort();
      uint8_t byte;
      size_t stepped = 0;
      while (songlib_next_byte(lib, &song, &byte) == SONGLIB_OK) {
        if (byte != static_cast<uint8_t>((*expected)[stepped++])) abort();
      }
      if (stepped != expected->size()) abort();
      // A name is found by itself, unless it holds a zero byte: as a C string it then ends
      // early (the checker notes such names).
      const std::string& name = songpack::song_in_slot(check, slot)->name;
      songlib_song found;
      if (name.find('\0') == std::string::npos &&
          (songlib_find(lib, song.name, &found) != SONGLIB_OK || found.slot > slot)) {
        abort();
      }
    }
  }
  std::free(exact);
  return 0;
}
