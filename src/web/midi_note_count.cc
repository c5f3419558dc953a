#include "web/midi_note_count.h"

#include <cstdint>

#include "midi/midi_format.h"

namespace songpack {
namespace {

constexpr size_t RIFF_HEAD_SIZE = 12;

uint32_t u32(std::string_view bytes, size_t at, bool big_endian) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    const size_t byte = big_endian ? at + i : at + 3 - i;
    value = (value << 8) | static_cast<unsigned char>(bytes[byte]);
  }
  return value;
}

// Where the MIDI file starts: at 0, or at the data chunk of a RIFF "RMID" wrapper.
size_t midi_start(std::string_view bytes) {
  if (bytes.size() < RIFF_HEAD_SIZE || bytes.substr(0, 4) != "RIFF" ||
      bytes.substr(8, 4) != "RMID") {
    return 0;
  }
  size_t at = RIFF_HEAD_SIZE;
  while (at + midi::CHUNK_HEAD_SIZE <= bytes.size()) {
    const uint32_t size = u32(bytes, at + 4, false);
    if (bytes.substr(at, 4) == "data") return at + midi::CHUNK_HEAD_SIZE;
    if (size > bytes.size() - at - midi::CHUNK_HEAD_SIZE) break;
    at += midi::CHUNK_HEAD_SIZE + size + (size & 1);
  }
  return 0;
}

// A track's events from `at` to `end`, walked as the reader walks them.
class TrackCount {
 public:
  TrackCount(std::string_view bytes, size_t at, size_t end) : bytes_(bytes), at_(at), end_(end) {}

  // The notes of the track, up to its end or the first byte out of place.
  size_t notes() {
    size_t count = 0;
    uint8_t running = 0;
    uint32_t skipped = 0;
    while (vlq(&skipped) && at_ < end_) {
      uint8_t status = byte_at(at_);
      if (status < 0x80) {
        if (running == 0) break;
        status = running;
      } else {
        ++at_;
      }
      if (status < midi::SYSEX) {
        running = status;
        uint8_t data[2] = {0, 0};
        if (!data_bytes(midi::channel_data_bytes(status), data)) break;
        if ((status & 0xF0) == midi::NOTE_ON && data[1] > 0) ++count;
        continue;
      }
      running = 0;
      if (status == midi::META) {
        if (at_ >= end_) break;
        if (byte_at(at_++) == midi::META_END_OF_TRACK) break;
      } else if (status != midi::SYSEX && status != midi::SYSEX_ESCAPE) {
        break;
      }
      uint32_t length = 0;
      if (!vlq(&length) || length > end_ - at_) break;
      at_ += length;
    }
    return count;
  }

 private:
  uint8_t byte_at(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }

  bool vlq(uint32_t* value) {
    *value = 0;
    for (size_t count = 0; count < midi::MAX_VLQ_BYTES && at_ < end_; ++count) {
      const uint8_t byte = byte_at(at_++);
      *value = (*value << 7) | (byte & 0x7F);
      if (!(byte & 0x80)) return true;
    }
    return false;
  }

  bool data_bytes(int count, uint8_t* data) {
    for (int i = 0; i < count; ++i) {
      if (at_ >= end_ || (byte_at(at_) & 0x80)) return false;
      data[i] = byte_at(at_++);
    }
    return true;
  }

  std::string_view bytes_;
  size_t at_;
  size_t end_;
};

}  // namespace

size_t count_midi_notes(std::string_view bytes) {
  const size_t start = midi_start(bytes);
  if (bytes.size() - start < midi::CHUNK_HEAD_SIZE ||
      bytes.substr(start, 4) != midi::HEADER_CHUNK) {
    return 0;
  }
  const size_t header_data = start + midi::CHUNK_HEAD_SIZE;
  const uint32_t header_size = u32(bytes, start + 4, true);
  if (header_size < midi::HEADER_DATA_SIZE || header_size > bytes.size() - header_data) return 0;
  const size_t tracks = (static_cast<unsigned char>(bytes[header_data + 2]) << 8) |
                        static_cast<unsigned char>(bytes[header_data + 3]);
  size_t count = 0;
  size_t at = header_data + header_size;
  // The tracks the header says there are; chunks of other types are skipped.
  for (size_t track = 0; track < tracks && bytes.size() - at >= midi::CHUNK_HEAD_SIZE;) {
    const uint32_t size = u32(bytes, at + 4, true);
    const size_t data = at + midi::CHUNK_HEAD_SIZE;
    if (size > bytes.size() - data) break;
    if (bytes.substr(at, 4) == midi::TRACK_CHUNK) {
      count += TrackCount(bytes, data, data + size).notes();
      ++track;
    }
    at = data + size;
  }
  return count;
}

}  // namespace songpack
