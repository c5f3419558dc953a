#include "check/group_checks.h"

#include <cstdio>
#include <optional>
#include <string>

#include "io/status.h"
#include "library/voice_groups.h"
#include "notation/rtttl.h"

namespace songpack {
namespace {

std::string seconds(uint64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(us) / 1e6);
  return text;
}

// The voices' numbers, or their slots, as "1, 2, 3".
template <typename Field>
std::string listed(const std::vector<GroupMember>& members, Field field) {
  std::string text;
  for (const GroupMember& member : members) {
    text += (text.empty() ? "" : ", ") + std::to_string(field(member));
  }
  return text;
}

// Whether the voices read differ in `value`, and each voice's value in words.
template <typename Value, typename Words>
std::optional<std::string> differing(const std::vector<std::pair<int, RtttlSong>>& voices,
                                     Value value, Words words) {
  bool differ = false;
  std::string text;
  for (const auto& [number, song] : voices) {
    differ = differ || value(song) != value(voices.front().second);
    text += (text.empty() ? "" : ", ") + std::string("voice ") + std::to_string(number) + " " +
            words(song);
  }
  if (!differ) return std::nullopt;
  return text;
}

}  // namespace

void check_voice_groups(const LibraryBytes& bytes, LibraryCheck* check) {
  for (const VoiceGroup& group : voice_groups(*check)) {
    const size_t first = group.members.front().slot;
    const std::string about = "group " + printable(group.name) + ": ";
    auto note = [&](const std::string& what) { check->notes.push_back({first, about + what}); };
    const std::vector<GroupMember> by_voice = group.by_voice();
    if (!group.whole()) {
      note("its voices are " + listed(by_voice, [](const GroupMember& m) { return m.voice; }) +
           ": a group's voices are numbered 1 to N, each once");
    } else if (!group.in_order()) {
      note("its voices 1 to " + std::to_string(group.size()) + " stand in slots " +
           listed(by_voice, [](const GroupMember& m) { return m.slot; }) +
           ": list them in order, on consecutive lines");
    }
    std::vector<std::pair<int, RtttlSong>> read;
    for (const GroupMember& member : by_voice) {
      const LibrarySong* song = song_in_slot(*check, member.slot);
      std::optional<std::string_view> text = song ? song_text(bytes, song->entry) : std::nullopt;
      if (!text) continue;
      RtttlParse parse = parse_rtttl(*text);
      if (parse.ok) read.emplace_back(member.voice, std::move(parse.song));
    }
    if (read.size() < 2) continue;
    if (std::optional<std::string> tempos = differing(
            read, [](const RtttlSong& song) { return song.tempo; },
            [](const RtttlSong& song) { return "b=" + std::to_string(song.tempo); })) {
      note("its voices differ in tempo: " + *tempos + ", so they may not keep in step");
    }
    if (std::optional<std::string> lengths = differing(
            read, [](const RtttlSong& song) { return song.length_us; },
            [](const RtttlSong& song) { return seconds(song.length_us); })) {
      note("its voices differ in length: " + *lengths + ", so they do not end together");
    }
  }
}

}  // namespace songpack
