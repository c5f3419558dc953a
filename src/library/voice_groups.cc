#include "library/voice_groups.h"

#include <algorithm>
#include <map>

#include "io/status.h"
#include "library/library_file.h"

namespace songpack {

std::optional<SlotVoice> slot_voice(std::string_view slot_name) {
  for (size_t dot = 1; dot + 1 < slot_name.size(); ++dot) {
    if (slot_name[dot] != '.') continue;
    const char digit = slot_name[dot + 1];
    if (digit < '1' || digit > '9') continue;
    const size_t after = dot + 2;
    if (after == slot_name.size() || slot_name[after] == '.') {
      return SlotVoice{std::string(slot_name.substr(0, dot)), digit - '0'};
    }
  }
  return std::nullopt;
}

bool VoiceGroup::whole() const {
  std::vector<GroupMember> voices = by_voice();
  for (size_t i = 0; i < voices.size(); ++i) {
    if (voices[i].voice != static_cast<int>(i) + 1) return false;
  }
  return true;
}

bool VoiceGroup::in_order() const {
  if (!whole()) return false;
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].voice != static_cast<int>(i) + 1 || members[i].slot != members[0].slot + i) {
      return false;
    }
  }
  return true;
}

std::vector<GroupMember> VoiceGroup::by_voice() const {
  std::vector<GroupMember> sorted = members;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const GroupMember& a, const GroupMember& b) { return a.voice < b.voice; });
  return sorted;
}

bool VoiceGroup::holds(size_t slot) const {
  return std::any_of(members.begin(), members.end(),
                     [slot](const GroupMember& member) { return member.slot == slot; });
}

std::vector<VoiceGroup> voice_groups(const LibraryCheck& check) {
  std::vector<VoiceGroup> groups;
  std::map<std::string, size_t> index;
  for (const LibrarySong& song : check.songs) {
    std::optional<SlotVoice> voice = slot_voice(song.name);
    if (!voice) continue;
    auto [at, added] = index.emplace(voice->group, groups.size());
    if (added) groups.push_back({voice->group, {}});
    groups[at->second].members.push_back({song.slot, voice->number});
  }
  // One slot alone is a song like any other.
  groups.erase(std::remove_if(groups.begin(), groups.end(),
                              [](const VoiceGroup& group) { return group.size() < 2; }),
               groups.end());
  return groups;
}

const VoiceGroup* group_of_slot(const std::vector<VoiceGroup>& groups, size_t slot) {
  for (const VoiceGroup& group : groups) {
    if (group.holds(slot)) return &group;
  }
  return nullptr;
}

const VoiceGroup* find_group(const std::vector<VoiceGroup>& groups, std::string_view key) {
  const std::string wanted = name_text(directory_name(key));
  for (const VoiceGroup& group : groups) {
    if (group.name == wanted) return &group;
  }
  return nullptr;
}

std::string group_line(const VoiceGroup& group) {
  std::string voices, slots;
  for (const GroupMember& member : group.members) {
    voices += (voices.empty() ? "" : ", ") + std::to_string(member.voice);
    slots += (slots.empty() ? "" : ", ") + std::to_string(member.slot);
  }
  return "group " + printable(group.name) + ": voices " + voices + " in slots " + slots;
}

}  // namespace songpack
