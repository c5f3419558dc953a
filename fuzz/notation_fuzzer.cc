// The notation core on any bytes: every call ends, nothing is pulled after the text's end
// (and AddressSanitizer sees no read outside it), the lengths of the notes add up to the
// time the core reports, the core reads every text as the tools' parser does, and the
// device's build of it (tests/firmware/lean_notation.h) takes or refuses it alike, with the
// same notes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/lean_notation.h"
#include "notation/rtttl.h"
#include "songlib_byte_source.h"
#include "songlib_notation.h"
#include "songlib_notation_text.h"

namespace {

// A device's text holds at most 65534 bytes.
const size_t SONGLIB_NOTATION_NONE_ON_A_DEVICE = 0xFFFF;

struct Source {
  songlib_memory_source memory;
  size_t pulls = 0;
  bool ended = false;
  static int16_t next(void* context, songlib_position position) {
    Source* source = static_cast<Source*>(context);
    if (source->ended) abort();              // asked again after the end
    if (position != source->pulls) abort();  // out of order
    ++source->pulls;
    int16_t byte = songlib_memory_source_next(&source->memory, position);
    source->ended = byte < 0;
    return byte;
  }
};

void check(bool holds) {
  if (!holds) abort();
}

// The text read straight from memory must give the same notes, the same end and the same
// error.
void compare_with_the_memory_reading(const uint8_t* data, size_t size,
                                     const songlib_notation& notation, songlib_notation_step end,
                                     const std::vector<songlib_note>& notes) {
  songlib_notation direct;
  songlib_notation_step step = SONGLIB_NOTATION_FAILED;
  size_t count = 0;
  if (songlib_notation_begin_bytes(&direct, data, static_cast<songlib_position>(size), 0) ==
      SONGLIB_NOTATION_OK) {
    songlib_note note;
    while ((step = songlib_notation_next(&direct, &note)) == SONGLIB_NOTATION_NOTE) {
      check(count < notes.size() && note.start_us == notes[count].start_us &&
            note.length_us == notes[count].length_us &&
            note.frequency_chz == notes[count].frequency_chz &&
            note.position == notes[count].position);
      ++count;
    }
  }
  check(step == end && count == notes.size());
  check(direct.error.code == notation.error.code &&
        direct.error.position == notation.error.position &&
        direct.error.found == notation.error.found && direct.first_blank == notation.first_blank);
}

// The tools' parser must make the same of the text: the same notes, or the same error.
void compare_with_the_tools(std::string_view text, const songlib_notation& notation,
                            songlib_notation_step end, const std::vector<songlib_note>& notes) {
  songpack::RtttlParse parse = songpack::parse_rtttl(text);
  check(parse.ok == (end == SONGLIB_NOTATION_END));
  if (!parse.ok) {
    char message[SONGLIB_NOTATION_MESSAGE_SIZE];
    songlib_notation_message(&notation.error, message, sizeof message);
    check(parse.error.position == notation.error.position);
    check(parse.error.expected == message);
    return;
  }
  const songlib_notation_header& header = notation.header;
  check(parse.song.name == text.substr(header.name_start, header.name_end - header.name_start));
  check(parse.song.default_duration == header.duration);
  check(parse.song.default_octave == header.octave);
  check(parse.song.tempo == header.tempo);
  check(parse.song.first_blank.value_or(SONGLIB_NOTATION_NONE) == notation.first_blank);
  check(parse.song.notes.size() == notes.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    const songpack::RtttlNote& want = parse.song.notes[i];
    check(want.duration == notes[i].duration && want.dotted == (notes[i].dotted != 0) &&
          want.semitone == notes[i].semitone && want.octave == notes[i].octave &&
          want.position == notes[i].position);
    // A length differs from the exact one by the rounding of two starts at most.
    double exact_us = songpack::note_seconds(want, header.tempo) * 1e6;
    check(std::fabs(notes[i].length_us - exact_us) <= 1.0 + 1e-6 * exact_us);
  }
}

// The device's build: the same text taken or refused, the same notes to the microsecond (its
// clock is 32 bits), through a byte function and from memory.
void compare_with_the_device(const uint8_t* data, size_t size, songlib_notation_step end,
                             const std::vector<songlib_note>& notes) {
  if (size >= SONGLIB_NOTATION_NONE_ON_A_DEVICE) return;
  std::vector<lean_note> got(size + 1);
  for (uint8_t by_function = 0; by_function < 2; ++by_function) {
    int code = 0;
    uint32_t total_us = 0;
    int count = lean_notation_read(data, static_cast<uint16_t>(size), by_function, got.data(),
                                   static_cast<int>(got.size()), &code, &total_us);
    check((count >= 0) == (end == SONGLIB_NOTATION_END));
    if (count < 0) continue;
    check(static_cast<size_t>(count) == notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
      check(got[i].start_us == static_cast<uint32_t>(notes[i].start_us) &&
            got[i].length_us == notes[i].length_us &&
            got[i].frequency_chz == notes[i].frequency_chz &&
            got[i].duration == notes[i].duration && got[i].dotted == notes[i].dotted &&
            got[i].semitone == notes[i].semitone && got[i].octave == notes[i].octave);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Source source;
  songlib_memory_source_init(&source.memory, data, static_cast<uint32_t>(size));
  songlib_notation notation;
  songlib_notation_step end = SONGLIB_NOTATION_FAILED;
  std::vector<songlib_note> notes;
  if (songlib_notation_begin(&notation, Source::next, &source) == SONGLIB_NOTATION_OK) {
    songlib_note note;
    // Each note takes a byte at least, so the stream ends within the text's length.
    while ((end = songlib_notation_next(&notation, &note)) == SONGLIB_NOTATION_NOTE) {
      check(notes.size() < size);
      check(note.position < size && (notes.empty() || note.position > notes.back().position));
      notes.push_back(note);
    }
  }
  check(source.pulls <= size + 1);
  uint64_t sum = 0;
  for (const songlib_note& note : notes) {
    check(note.start_us == sum);
    sum += note.length_us;
  }
  check(sum == songlib_notation_time_us(&notation));
  if (end == SONGLIB_NOTATION_FAILED) {
    const songlib_notation_error& error = notation.error;
    check(error.position <= size);
    check(error.found == (error.position < size ? data[error.position] : -1));
  }
  compare_with_the_tools({reinterpret_cast<const char*>(data), size}, notation, end, notes);
  compare_with_the_memory_reading(data, size, notation, end, notes);
  compare_with_the_device(data, size, end, notes);
  return 0;
}
