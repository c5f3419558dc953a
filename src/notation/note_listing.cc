#include "notation/note_listing.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace songpack {
namespace {

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Names are bytes; JSON takes each one that is not plain ASCII as the code point of
      // its value, so that every byte shows.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string milliseconds(uint64_t microseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%03u",
                static_cast<unsigned long long>(microseconds / 1000),
                static_cast<unsigned>(microseconds % 1000));
  return text;
}

// A song's document, as note_listing_json() gives it, without its line break; with "voice"
// first when it is a voice of a group.
std::string song_document(const RtttlSong& song, int voice, const char* indent) {
  std::ostringstream out;
  out << "{";
  if (voice > 0) out << "\"voice\": " << voice << ", ";
  out << "\"name\": " << json_string(song.name) << ", \"tempo\": " << song.tempo
      << ", \"length_ms\": " << milliseconds(song.length_us) << ", \"notes\": [";
  const char* separator = "";
  for (const RtttlNote& note : song.notes) {
    // The listing's line holds the three numbers, in its own form.
    std::istringstream line(note_line(note));
    std::string start, length, frequency;
    line >> start >> length >> frequency;
    out << separator << "\n"
        << indent << "  {\"start_ms\": " << start << ", \"length_ms\": " << length
        << ", \"frequency_hz\": " << frequency << ", \"position\": " << note.position << "}";
    separator = ",";
  }
  out << "\n" << indent << "]}";
  return out.str();
}

}  // namespace

std::string note_listing(const RtttlSong& song) {
  std::string listing;
  for (const RtttlNote& note : song.notes) listing += note_line(note) + "\n";
  return listing;
}

std::string note_listing_json(const RtttlSong& song) { return song_document(song, 0, "") + "\n"; }

std::string group_note_listing(const std::vector<GroupVoice>& voices) {
  std::string listing;
  for (const GroupVoice& voice : voices) {
    const std::string number = std::to_string(voice.number) + " ";
    for (const RtttlNote& note : voice.song->notes) listing += number + note_line(note) + "\n";
  }
  return listing;
}

std::string group_note_listing_json(const std::string& group,
                                    const std::vector<GroupVoice>& voices) {
  uint64_t length_us = 0;
  for (const GroupVoice& voice : voices) length_us = std::max(length_us, voice.song->length_us);
  std::string out = "{\"group\": " + json_string(group) +
                    ", \"length_ms\": " + milliseconds(length_us) + ", \"voices\": [";
  const char* separator = "";
  for (const GroupVoice& voice : voices) {
    out += separator + std::string("\n  ") + song_document(*voice.song, voice.number, "  ");
    separator = ",";
  }
  return out + "\n]}\n";
}

}  // namespace songpack
