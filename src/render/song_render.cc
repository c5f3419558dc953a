#include "render/song_render.h"

#include <optional>

#include "library/voice_groups.h"
#include "notation/note_listing.h"
#include "notation/piano_roll.h"
#include "render/render_limits.h"

namespace songpack {
namespace {

std::string slot_words(const SongToRender& song) { return "slot " + std::to_string(song.slot); }

}  // namespace

Status find_song_to_render(const OpenedLibrary& library, const std::string& key, FoundSong* found) {
  Status sound = require_sound(library);
  return sound.is_ok() ? find_song_text(library, key, found) : sound;
}

Status read_song_to_render(const OpenedLibrary& library, const FoundSong& found,
                           SongToRender* song) {
  song->slot = found.slot;
  RtttlParse parse = parse_rtttl(found.text);
  if (!parse.ok) {
    return Status::error_in(library.path, slot_words(*song) + ": " + rtttl_error_text(parse.error) +
                                              "; nothing written");
  }
  song->song = std::move(parse.song);
  return Status::ok();
}

Status song_to_render(const OpenedLibrary& library, const std::string& key, SongToRender* song) {
  FoundSong found;
  Status located = find_song_to_render(library, key, &found);
  return located.is_ok() ? read_song_to_render(library, found, song) : located;
}

Status wav_allowed(const OpenedLibrary& library, const SongToRender& song,
                   const RenderOptions& options, double max_seconds) {
  const std::string refusal = wav_refusal(song.song, options, max_seconds);
  if (refusal.empty()) return Status::ok();
  return Status::error_in(library.path, slot_words(song) + ": " + refusal);
}

std::vector<GroupVoice> PieceToRender::group_voices() const {
  std::vector<GroupVoice> group_voices;
  for (const SongToRender& voice : voices) group_voices.push_back({voice.voice, &voice.song});
  return group_voices;
}

Status find_piece_to_render(const OpenedLibrary& library, const std::string& key, int voice,
                            PieceToRender* piece) {
  *piece = PieceToRender();
  Status sound = require_sound(library);
  if (!sound.is_ok()) return sound;
  const std::vector<VoiceGroup> groups = voice_groups(library.check);
  std::optional<size_t> slot = find_song(library.check, key);
  const VoiceGroup* group = slot ? group_of_slot(groups, *slot) : find_group(groups, key);
  if (!group) {
    if (voice > 0) {
      return Status::error_in(library.path, slot ? "slot " + std::to_string(*slot) +
                                                       " is a voice of no group: --voice "
                                                       "takes a voice of a group"
                                                 : "no song or group \"" + printable(key) + "\"");
    }
    piece->voices.emplace_back();
    return find_song_text(library, key, &piece->found.emplace_back());
  }
  std::vector<GroupMember> members = group->by_voice();
  if (voice > 0) {
    std::string numbers;
    std::vector<GroupMember> chosen;
    for (const GroupMember& member : members) {
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(member.voice);
      if (member.voice == voice && chosen.empty()) chosen.push_back(member);
    }
    if (chosen.empty()) {
      return Status::error_in(library.path, "group " + printable(group->name) + " has no voice " +
                                                std::to_string(voice) + ": its voices are " +
                                                numbers);
    }
    members = chosen;
  } else {
    piece->group = group->name;
  }
  for (const GroupMember& member : members) {
    piece->voices.emplace_back().voice = member.voice;
    Status located =
        find_song_text(library, std::to_string(member.slot), &piece->found.emplace_back());
    if (!located.is_ok()) return located;
  }
  return Status::ok();
}

Status read_piece_to_render(const OpenedLibrary& library, PieceToRender* piece) {
  for (size_t i = 0; i < piece->voices.size(); ++i) {
    const int voice = piece->voices[i].voice;
    Status readable = read_song_to_render(library, piece->found[i], &piece->voices[i]);
    if (!readable.is_ok()) return readable;
    piece->voices[i].voice = voice;
  }
  return Status::ok();
}

Status piece_to_render(const OpenedLibrary& library, const std::string& key, int voice,
                       PieceToRender* piece) {
  Status located = find_piece_to_render(library, key, voice, piece);
  return located.is_ok() ? read_piece_to_render(library, piece) : located;
}

Status piece_wav_allowed(const OpenedLibrary& library, const PieceToRender& piece,
                         const RenderOptions& options, double max_seconds) {
  if (!piece.is_group()) return wav_allowed(library, piece.voices.front(), options, max_seconds);
  const SongToRender* longest = &piece.voices.front();
  for (const SongToRender& voice : piece.voices) {
    if (render_length(voice.song, options).seconds >
        render_length(longest->song, options).seconds) {
      longest = &voice;
    }
  }
  const std::string refusal = wav_refusal(longest->song, options, max_seconds);
  if (refusal.empty()) return Status::ok();
  return Status::error_in(library.path, "group " + printable(piece.group) + ": " + refusal);
}

void write_piece_wav(const PieceToRender& piece, const RenderOptions& options,
                     const std::function<void(std::string_view)>& sink) {
  if (!piece.is_group()) return write_wav(piece.voices.front().song, options, sink);
  std::vector<const RtttlSong*> songs;
  for (const SongToRender& voice : piece.voices) songs.push_back(&voice.song);
  write_mixed_wav(songs, options, sink);
}

std::string piece_note_listing(const PieceToRender& piece, bool json) {
  if (!piece.is_group()) {
    const RtttlSong& song = piece.voices.front().song;
    return json ? note_listing_json(song) : note_listing(song);
  }
  return json ? group_note_listing_json(piece.group, piece.group_voices())
              : group_note_listing(piece.group_voices());
}

std::string piece_piano_roll(const PieceToRender& piece) {
  if (!piece.is_group()) return piano_roll_svg(piece.voices.front().song);
  return group_piano_roll_svg(piece.group, piece.group_voices());
}

}  // namespace songpack
