#include "midi/midi_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "midi/midi_format.h"
#include "midi/tempo_map.h"

namespace songpack {
namespace midi {
namespace {

constexpr std::string_view RIFF = "RIFF";
constexpr std::string_view RMID = "RMID";
constexpr std::string_view RIFF_DATA = "data";
constexpr size_t RIFF_HEAD_SIZE = 12;
constexpr size_t MAX_WARNINGS = 20;
static_assert(sizeof(Note) <= 24, "a file's notes are held all at once, a million at most");

uint32_t u32be(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

uint32_t u32le(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

uint16_t u16be(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                               static_cast<unsigned char>(bytes[at + 1]));
}

std::string hex(unsigned value) {
  static const char DIGITS[] = "0123456789abcdef";
  return std::string("0x") + DIGITS[(value >> 4) & 0xF] + DIGITS[value & 0xF];
}

// The offset of the MIDI file inside a RIFF "RMID" wrapper, or nothing.
std::optional<size_t> riff_midi_start(std::string_view bytes) {
  if (bytes.size() < RIFF_HEAD_SIZE || bytes.substr(0, 4) != RIFF || bytes.substr(8, 4) != RMID) {
    return std::nullopt;
  }
  size_t at = RIFF_HEAD_SIZE;
  while (at + CHUNK_HEAD_SIZE <= bytes.size()) {
    uint32_t size = u32le(bytes, at + 4);
    if (bytes.substr(at, 4) == RIFF_DATA) return at + CHUNK_HEAD_SIZE;
    if (size > bytes.size() - at - CHUNK_HEAD_SIZE) break;
    at += CHUNK_HEAD_SIZE + size + (size & 1);  // chunks are padded to an even size
  }
  return std::nullopt;
}

// Reads the file twice: once to count its notes, so that they are held in one block of just
// their size, and once to keep them. While the file is read, a note's times hold its ticks;
// finish() puts the notes in order by them and then turns them into microseconds.
class Reader {
 public:
  Reader(std::string_view bytes, bool counting) : bytes_(bytes), counting_(counting) {}

  /// The notes and tracks a reading that keeps them will find, when this reader only counts.
  size_t counted() const { return counted_; }
  size_t counted_tracks() const { return counted_tracks_; }

  ReadResult run(size_t notes = 0, size_t tracks = 0) {
    ReadResult result;
    file_.notes.reserve(notes);
    file_.tracks.reserve(tracks);
    result.ok = read_file();
    if (result.ok) {
      result.file = std::move(file_);
    } else {
      result.error = std::move(error_);
    }
    return result;
  }

 private:
  // Every step returns false once the reading has failed; the first failure is the one told.
  bool fail(size_t offset, std::string what) {
    error_ = {offset, std::move(what)};
    return false;
  }

  // The first MAX_WARNINGS are kept, the rest counted, so that a file of many tracks with
  // one fault each says so in a few lines.
  void warn(size_t offset, std::string what) {
    if (counting_) return;
    if (file_.warnings.size() < MAX_WARNINGS) {
      file_.warnings.push_back({offset, std::move(what)});
    } else {
      ++warnings_left_out_;
    }
  }

  bool read_file() {
    if (bytes_.size() > MAX_FILE_SIZE) {
      return fail(MAX_FILE_SIZE, "the file is larger than the " +
                                     std::to_string(MAX_FILE_SIZE >> 20) + " MiB read");
    }
    size_t start = riff_midi_start(bytes_).value_or(0);
    size_t tracks = 0;
    if (!read_header(start, &tracks)) return false;
    size_t at = start + CHUNK_HEAD_SIZE + header_size_;
    for (size_t track = 0; track < tracks;) {
      if (bytes_.size() - at < CHUNK_HEAD_SIZE) {
        return fail(bytes_.size(), "the file ends before track " + std::to_string(track + 1) +
                                       " of " + std::to_string(tracks));
      }
      uint32_t size = u32be(bytes_, at + 4);
      size_t data = at + CHUNK_HEAD_SIZE;
      if (size > bytes_.size() - data) {
        return fail(bytes_.size(), "the file ends inside track " + std::to_string(track + 1) +
                                       ", whose chunk says " + std::to_string(size) + " bytes");
      }
      if (bytes_.substr(at, 4) == TRACK_CHUNK) {
        if (!read_track(track, data, data + size)) return false;
        ++track;
      } else {
        warn(at, "a chunk of unknown type skipped");
      }
      at = data + size;
    }
    if (!counting_) finish();
    return true;
  }

  bool read_header(size_t at, size_t* tracks) {
    if (bytes_.size() - at < CHUNK_HEAD_SIZE || bytes_.substr(at, 4) != HEADER_CHUNK) {
      return fail(at, "not a MIDI file: it does not start with \"MThd\"");
    }
    header_size_ = u32be(bytes_, at + 4);
    size_t data = at + CHUNK_HEAD_SIZE;
    if (header_size_ < HEADER_DATA_SIZE) {
      return fail(at + 4, "the header chunk is " + std::to_string(header_size_) + " bytes, not 6");
    }
    if (header_size_ > bytes_.size() - data) {
      return fail(bytes_.size(), "the file ends inside its header");
    }
    file_.format = u16be(bytes_, data);
    *tracks = u16be(bytes_, data + 2);
    if (file_.format == 2) {
      return fail(data, "format 2 (independent sequences) is not read: only formats 0 and 1 are");
    }
    if (file_.format > 2) return fail(data, "unknown format " + std::to_string(file_.format));
    if (file_.format == 0 && *tracks != 1) {
      warn(data + 2, "format 0 with " + std::to_string(*tracks) + " tracks: all are read");
    }
    return read_division(data + 4, u16be(bytes_, data + 4));
  }

  bool read_division(size_t at, uint16_t division) {
    Division& d = file_.division;
    if (!(division & 0x8000)) {
      d.ticks_per_quarter = division;
      return division != 0 || fail(at, "a division of 0 ticks a quarter note");
    }
    d.smpte = true;
    d.frames_per_second = -static_cast<int8_t>(division >> 8);
    d.ticks_per_frame = division & 0xFF;
    int fps = d.frames_per_second;
    if (fps != 24 && fps != 25 && fps != 29 && fps != 30) {
      return fail(at, "an SMPTE division of " + std::to_string(fps) +
                          " frames a second: only 24, 25, 29 and 30 exist");
    }
    return d.ticks_per_frame != 0 || fail(at + 1, "an SMPTE division of 0 ticks a frame");
  }

  bool read_byte(size_t* at, size_t end, const char* what, uint8_t* byte) {
    if (*at >= end) return fail(*at, std::string("the track ends inside ") + what);
    *byte = static_cast<uint8_t>(bytes_[(*at)++]);
    return true;
  }

  bool read_vlq(size_t* at, size_t end, const char* what, uint32_t* value) {
    *value = 0;
    for (size_t count = 0; count < MAX_VLQ_BYTES; ++count) {
      uint8_t byte = 0;
      if (!read_byte(at, end, what, &byte)) return false;
      *value = (*value << 7) | (byte & 0x7F);
      if (!(byte & 0x80)) return true;
    }
    return fail(*at - 1,
                std::string("a variable-length number of more than four bytes in ") + what);
  }

  bool skip(size_t* at, size_t end, const char* what) {
    uint32_t length = 0;
    if (!read_vlq(at, end, what, &length)) return false;
    if (length > end - *at) return fail(end, std::string("the track ends inside ") + what);
    *at += length;
    return true;
  }

  struct TrackState {
    size_t index = 0;
    uint64_t tick = 0;
    uint8_t running_status = 0;
    bool ended = false;
    std::array<int, CHANNELS> programs;
  };

  // The note sounding on a channel's key: an index into file_.notes, or -1. The table is
  // the reader's, set once; each track notes the keys it struck and leaves them at -1, so
  // that a file of many short tracks costs no more than one long one.
  int64_t& sounding(int channel, int pitch) { return sounding_[channel * KEYS + pitch]; }

  bool read_track(size_t index, size_t at, size_t end) {
    TrackState state;
    state.index = index;
    state.programs.fill(-1);
    if (counting_) {
      ++counted_tracks_;
      while (at < end && !state.ended) {
        uint32_t delta = 0;
        if (!read_vlq(&at, end, "a delta time", &delta)) return false;
        if (!read_event(&state, &at, end)) return false;
      }
      return true;
    }
    file_.tracks.emplace_back();
    while (at < end && !state.ended) {
      uint32_t delta = 0;
      if (!read_vlq(&at, end, "a delta time", &delta)) return false;
      state.tick += delta;
      if (!read_event(&state, &at, end)) return false;
    }
    if (!state.ended)
      warn(end, "track " + std::to_string(index + 1) + " has no end-of-track event");
    file_.tracks.back().end_tick = state.tick;
    size_t left_sounding = 0;
    for (uint16_t key : struck_) {
      struck_in_track_[key] = false;
      int64_t& note = sounding_[key];
      if (note < 0) continue;
      file_.notes[note].end_us = static_cast<int64_t>(state.tick);
      file_.notes[note].ended_by_track_end = true;
      ++left_sounding;
      note = -1;
    }
    struck_.clear();
    if (left_sounding) {
      warn(end, "track " + std::to_string(index + 1) + " ends with " +
                    std::to_string(left_sounding) + " notes sounding: they end with it");
    }
    return true;
  }

  bool read_event(TrackState* state, size_t* at, size_t end) {
    size_t event_at = *at;
    if (*at >= end) return fail(*at, "the track ends after a delta time, inside an event");
    uint8_t status = static_cast<uint8_t>(bytes_[*at]);
    if (status < 0x80) {
      if (!state->running_status) return fail(event_at, "a data byte where an event should start");
      status = state->running_status;
    } else {
      ++*at;
    }
    if (status < SYSEX) {
      state->running_status = status;
      return read_channel_message(state, status, event_at, at, end);
    }
    state->running_status = 0;
    if (status == SYSEX || status == SYSEX_ESCAPE) return skip(at, end, "a system exclusive event");
    if (status != META) return fail(event_at, "byte " + hex(status) + " is no event a file holds");
    uint8_t type = 0;
    if (!read_byte(at, end, "a meta event", &type)) return false;
    size_t length_at = *at;
    if (!skip(at, end, "a meta event")) return false;
    uint32_t length = 0;
    read_vlq(&length_at, end, "a meta event", &length);
    read_meta(state, type, event_at, bytes_.substr(length_at, length));
    return true;
  }

  bool read_channel_message(TrackState* state, uint8_t status, size_t event_at, size_t* at,
                            size_t end) {
    uint8_t data[2] = {0, 0};
    for (int i = 0; i < channel_data_bytes(status); ++i) {
      if (!read_byte(at, end, "a channel message", &data[i])) return false;
      if (data[i] & 0x80)
        return fail(*at - 1, "byte " + hex(data[i]) + " where a data byte should be");
    }
    int channel = status & 0x0F;
    uint8_t kind = status & 0xF0;
    if (kind == PROGRAM_CHANGE) state->programs[channel] = data[0];
    if (kind == NOTE_ON && data[1] > 0) {
      const size_t held = counting_ ? counted_++ : file_.notes.size();
      if (held >= MAX_NOTES) {
        return fail(event_at, "the file holds more than " + std::to_string(MAX_NOTES) +
                                  " notes, the most read: no song has so many");
      }
      if (!counting_) start_note(state, channel, data[0], data[1]);
    } else if ((kind == NOTE_OFF || kind == NOTE_ON) && !counting_) {
      int64_t& note = sounding(channel, data[0]);
      if (note >= 0) file_.notes[note].end_us = static_cast<int64_t>(state->tick);
      note = -1;
    }
    return true;
  }

  void start_note(TrackState* state, int channel, int pitch, int velocity) {
    int64_t& sounding_note = sounding(channel, pitch);
    // Struck again before its note off: the sounding one ends here.
    if (sounding_note >= 0) file_.notes[sounding_note].end_us = static_cast<int64_t>(state->tick);
    const size_t key = static_cast<size_t>(channel * KEYS + pitch);
    if (!struck_in_track_[key]) {
      struck_in_track_[key] = true;
      struck_.push_back(static_cast<uint16_t>(key));
    }
    Note note;
    note.track = static_cast<uint16_t>(state->index);
    note.channel = static_cast<uint8_t>(channel);
    note.pitch = static_cast<uint8_t>(pitch);
    note.velocity = static_cast<uint8_t>(velocity);
    note.program = static_cast<int8_t>(state->programs[channel]);
    note.start_us = note.end_us = static_cast<int64_t>(state->tick);
    sounding_note = static_cast<int64_t>(file_.notes.size());
    file_.notes.push_back(note);
    ++file_.tracks.back().notes;
  }

  void read_meta(TrackState* state, uint8_t type, size_t event_at, std::string_view data) {
    if (type == META_END_OF_TRACK) state->ended = true;
    if (counting_) return;
    Track& track = file_.tracks.back();
    if (type == META_TRACK_NAME && track.name.empty()) track.name = std::string(data);
    if (type == META_TEMPO) {
      uint32_t tempo = 0;
      for (char byte : data) tempo = (tempo << 8) | static_cast<unsigned char>(byte);
      if (data.size() != 3 || tempo == 0) {
        warn(event_at, "a tempo event that is not 3 bytes of a tempo above 0: ignored");
      } else if (!file_.division.smpte) {
        file_.tempos.push_back({state->tick, tempo, state->index});
      }
    }
    if (type == META_TIME_SIGNATURE) {
      uint8_t numerator = data.size() >= 4 ? static_cast<uint8_t>(data[0]) : 0;
      uint8_t power = data.size() >= 4 ? static_cast<uint8_t>(data[1]) : 0;
      if (numerator == 0 || power > 6) {
        warn(event_at, "a time signature that is not 4 bytes of a meter: ignored");
      } else {
        file_.time_signatures.push_back({state->tick, numerator, 1 << power, state->index});
      }
    }
  }

  void finish() {
    if (warnings_left_out_) {
      file_.warnings.push_back({bytes_.size(), std::to_string(warnings_left_out_) +
                                                   " more warnings of these kinds left out"});
    }
    TempoMap map(file_.division, file_.tempos);
    file_.tempos = map.changes();
    std::stable_sort(
        file_.time_signatures.begin(), file_.time_signatures.end(),
        [](const TimeSignature& a, const TimeSignature& b) { return a.tick < b.tick; });
    sort_by_start(&file_.notes);  // their ticks, as yet
    for (Note& note : file_.notes) {
      note.start_us = map.microseconds(static_cast<uint64_t>(note.start_us));
      note.end_us = map.microseconds(static_cast<uint64_t>(note.end_us));
    }
    for (Track& track : file_.tracks) {
      track.end_us = map.microseconds(track.end_tick);
      file_.end_tick = std::max(file_.end_tick, track.end_tick);
    }
    file_.end_us = map.microseconds(file_.end_tick);
  }

  static constexpr int KEYS = 128;
  std::string_view bytes_;
  bool counting_ = false;
  size_t counted_ = 0, counted_tracks_ = 0;
  std::vector<int64_t> sounding_ = std::vector<int64_t>(CHANNELS * KEYS, -1);
  std::vector<uint16_t> struck_;  // the keys of sounding_ this track set, each once
  std::vector<bool> struck_in_track_ = std::vector<bool>(CHANNELS * KEYS, false);
  size_t warnings_left_out_ = 0;
  uint32_t header_size_ = 0;
  File file_;
  ReadError error_;
};

}  // namespace

ReadResult read_midi(std::string_view bytes) {
  // A file the count refuses is refused at the same byte for the same reason by the
  // reading that keeps the notes, which the count follows event by event.
  Reader counter(bytes, true);
  ReadResult counted = counter.run();
  if (!counted.ok) return counted;
  return Reader(bytes, false).run(counter.counted(), counter.counted_tracks());
}

void sort_by_start(std::vector<Note>* notes) {
  auto before = [](const Note& a, const Note& b) {
    if (a.start_us != b.start_us) return a.start_us < b.start_us;
    if (a.track != b.track) return a.track < b.track;
    return a.pitch < b.pitch;
  };
  if (std::is_sorted(notes->begin(), notes->end(), before)) return;
  std::vector<uint32_t> order(notes->size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    if (before((*notes)[a], (*notes)[b])) return true;
    return !before((*notes)[b], (*notes)[a]) && a < b;
  });
  // Place i takes the note at order[i]: each cycle of the permutation moves round once.
  for (uint32_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    Note held = (*notes)[i];
    uint32_t at = i;
    while (order[at] != i) {
      const uint32_t from = order[at];
      (*notes)[at] = (*notes)[from];
      order[at] = at;
      at = from;
    }
    (*notes)[at] = held;
    order[at] = at;
  }
}

bool looks_like_midi(std::string_view bytes) {
  return bytes.substr(0, HEADER_CHUNK.size()) == HEADER_CHUNK || riff_midi_start(bytes);
}

}  // namespace midi
}  // namespace songpack
