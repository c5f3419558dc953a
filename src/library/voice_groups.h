// Songs of several voices in a library whose format knows only songs: each voice is a slot
// of its own, one ring tone text per voice, tied to the others by the slots' names.
//
// A slot name of the form `<group>.<n>`, or `<group>.<n>.` followed by anything (an
// extension, maybe cut short by the 11 bytes of a name), where `<group>` is not empty and
// `<n>` is one digit 1 to 9, is voice n of group `<group>`; of several such places in a name,
// the first counts ("a.1.2.h" is voice 1 of "a"). The list lines `duet.1.h`, `duet.2.h` give
// the slot names `duet.1.h`, `duet.2.h`: voice 1, the melody, and voice 2, the bass, of the
// group "duet". A group is two slots or more of one `<group>`; one slot alone of that form
// is a song like any other. A group is whole when its voices are 1 to N, each once, and in
// order when it is whole and its voices stand on consecutive slots, voice 1 first. A player
// of one voice plays each voice as a song of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_check.h"

namespace songpack {

/// The most voices a group has: its voices are numbered by one digit.
constexpr int MOST_VOICES = 9;

/// What a slot name says of its voice, by the rule above.
struct SlotVoice {
  std::string group;
  int number = 0;  // 1 to 9
};

/// The voice that `slot_name` names, or nothing when it names none.
std::optional<SlotVoice> slot_voice(std::string_view slot_name);

struct GroupMember {
  size_t slot = 0;
  int voice = 0;
};

struct VoiceGroup {
  std::string name;
  std::vector<GroupMember> members;  // in slot order

  size_t size() const { return members.size(); }
  /// Its voices are 1 to N, each once.
  bool whole() const;
  /// Whole, and on consecutive slots in the order of its voices.
  bool in_order() const;
  /// The members by voice number, then slot.
  std::vector<GroupMember> by_voice() const;
  bool holds(size_t slot) const;
};

/// The groups of a library, in the order of their first slots.
std::vector<VoiceGroup> voice_groups(const LibraryCheck& check);

/// The group that holds `slot`, or null.
const VoiceGroup* group_of_slot(const std::vector<VoiceGroup>& groups, size_t slot);

/// The group that `key` names, taken through the name rule as a slot's name is ("Duet"
/// finds "duet"), or null.
const VoiceGroup* find_group(const std::vector<VoiceGroup>& groups, std::string_view key);

/// "group duet: voices 1, 2 in slots 0, 1": a group in one line, as list and check show it.
std::string group_line(const VoiceGroup& group);

}  // namespace songpack
