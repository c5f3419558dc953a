#include "firmware_test_support.h"

#include "library/library_file.h"
#include "songlib_byte_source.h"
#include "songlib_notation_text.h"

namespace songpack {
namespace {

// Counts the pulls, and notes a pull after the end or out of order, which the core must never
// make: it asks for the positions from 0 on, each once.
struct CountingSource {
  songlib_memory_source memory;
  size_t pulls = 0;
  bool ended = false;
  bool pulled_after_end = false;
  bool out_of_order = false;

  static int16_t next(void* context, songlib_position position) {
    auto* source = static_cast<CountingSource*>(context);
    if (position != source->pulls) source->out_of_order = true;
    ++source->pulls;
    if (source->ended) source->pulled_after_end = true;
    int16_t byte = songlib_memory_source_next(&source->memory, position);
    if (byte < 0) source->ended = true;
    return byte;
  }
};

}  // namespace

NotationRead read_notation(std::string_view text) {
  CountingSource source;
  songlib_memory_source_init(&source.memory, text.data(), static_cast<uint32_t>(text.size()));
  songlib_notation notation;
  NotationRead read;
  if (songlib_notation_begin(&notation, CountingSource::next, &source) == SONGLIB_NOTATION_OK) {
    songlib_note note;
    while ((read.end = songlib_notation_next(&notation, &note)) == SONGLIB_NOTATION_NOTE) {
      read.notes.push_back(note);
    }
  }
  read.header = notation.header;
  read.error = notation.error;
  read.first_blank = notation.first_blank;
  read.total_us = songlib_notation_time_us(&notation);
  if (read.end == SONGLIB_NOTATION_FAILED) {
    char message[SONGLIB_NOTATION_MESSAGE_SIZE];
    songlib_notation_message(&notation.error, message, sizeof message);
    read.message = message;
  }
  read.pulls = source.pulls;
  read.pulled_after_end = source.pulled_after_end || source.out_of_order;
  return read;
}

std::string library_of(const std::vector<std::pair<std::string, std::string>>& songs) {
  SongDirectory directory;
  std::string texts;
  for (const auto& [name, text] : songs) {
    directory.add_song(name, text.size());
    texts += text;
    texts += '\0';
  }
  return directory.encode() + texts;
}

}  // namespace songpack
