#include "import/song_import.h"

#include <cmath>
#include <cstdio>

#include "import/abc_import.h"
#include "import/abc_tune.h"
#include "import/midi_import.h"
#include "import/ring_tone_collection.h"
#include "import/song_header.h"
#include "import/song_text.h"
#include "io/status.h"
#include "midi/midi_reader.h"

namespace songpack {
namespace {

// Whether a change alters what the song plays, rather than only how it is written.
bool changes_music(PortableRule rule) {
  return rule == PortableRule::NameLength || rule == PortableRule::TempoOver255 ||
         rule == PortableRule::TempoNotClassic || rule == PortableRule::OctaveOutside ||
         rule == PortableRule::TooManyNotes;
}

// The text with its name cleaned, and a warning when that changed it.
std::string with_clean_name(std::string text, const Diagnostic& where,
                            std::vector<Diagnostic>* messages) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return text;
  std::string name = text.substr(0, colon);
  std::string clean = clean_song_name(name);
  if (clean == name) return text;
  Diagnostic message = where;
  message.severity = Severity::Warning;
  message.text = "the name \"" + printable(name) + "\" became \"" + printable(clean) +
                 "\": a header carries it so";
  messages->push_back(message);
  return clean + text.substr(colon);
}

SourceImport import_collection(std::string_view file_name, std::string_view bytes,
                               const ImportOptions& options) {
  SourceImport result;
  RepairOptions repair;
  repair.portable = options.form == TextForm::Portable;
  repair.octave_fit = options.octave_fit;
  Collection collection = read_collection(file_name, bytes, repair);
  for (Diagnostic message : collection.messages) {
    if (options.keep_refused) message.severity = Severity::Warning;
    if (!options.keep_refused) message.text += ": skipped";
    result.messages.push_back(message);
  }
  size_t limit = options.max_notes ? options.max_notes : SIZE_MAX;
  for (CollectionLine& line : collection.songs) {
    if (!line.parsed && !options.keep_refused) continue;
    for (const Diagnostic& join : line.joins) result.messages.push_back(join);
    Diagnostic where{Severity::Note, std::string(file_name), line.line, line.column, ""};
    ImportedSong song;
    song.line = line.line;
    song.refused = !line.parsed;
    song.origin = std::string(file_name) + ", line " + std::to_string(line.line);
    for (const Repair& repair : line.repair.repairs) {
      auto [at_line, at_column] = line.place(repair.position);
      result.messages.push_back({repair.changes_music ? Severity::Warning : Severity::Note,
                                 std::string(file_name), at_line, at_column, describe(repair),
                                 repair.rule});
    }
    // The repaired text goes to the song: each song's text is held once.
    song.text = with_clean_name(line.parsed ? std::move(line.repair.text) : std::string(line.text),
                                where, &result.messages);
    if (line.parsed && options.form == TextForm::Portable) {
      RtttlParse parse = parse_rtttl(song.text);
      PortableRewrite rewrite = rewrite_portable(song.text, parse.song, limit);
      song.text = std::move(rewrite.text);
      song.changes = std::move(rewrite.changes);
      for (const PortableChange& change : song.changes) {
        where.severity = changes_music(change.rule) ? Severity::Warning : Severity::Note;
        where.text = change.what + " [" + rule_name(change.rule) + "]";
        where.rule = rule_name(change.rule);
        result.messages.push_back(where);
      }
    }
    result.songs.push_back(std::move(song));
  }
  if (collection.songs.empty()) {
    result.messages.push_back(
        {Severity::Error, std::string(file_name), 0, 0, "no song in the file"});
  }
  return result;
}

}  // namespace

SourceImport import_source(std::string_view file_name, std::string_view bytes,
                           const ImportOptions& options) {
  if (midi::looks_like_midi(bytes)) return import_midi(file_name, bytes, options);
  if (looks_like_abc(file_name, bytes)) return import_abc(file_name, bytes, options);
  return import_collection(file_name, bytes, options);
}

SourceImport import_source_taking(std::string_view file_name, std::string bytes,
                                  const ImportOptions& options) {
  if (!midi::looks_like_midi(bytes)) return import_source(file_name, bytes, options);
  const midi::ReadResult read = midi::read_midi(bytes);
  std::string().swap(bytes);
  return import_midi(file_name, read, options);
}

std::vector<SongToWrite> songs_to_write(const SourceImport& source, std::string_view file_name) {
  return songs_to_write(SourceImport(source), file_name);
}

std::vector<SongToWrite> songs_to_write(SourceImport&& source, std::string_view file_name) {
  std::vector<SongToWrite> songs;
  songs.reserve(source.songs.size());
  for (ImportedSong& song : source.songs) {
    songs.push_back({std::move(song.text), std::move(song.origin), std::string(file_name),
                     song.line, song.voice, song.voices});
  }
  return songs;
}

SongExport export_song(std::string_view file_name, std::string_view text,
                       const midi::SongOptions& options) {
  SongExport result;
  RtttlParse parse = parse_rtttl(text);
  if (!parse.ok) {
    result.messages.push_back({Severity::Error, std::string(file_name), 0, 0,
                               "byte " + std::to_string(parse.error.position) +
                                   ": not in ring tone notation: " + parse.error.expected});
    return result;
  }
  result.midi = midi::song_file(parse.song, options);
  result.ok = true;
  return result;
}

std::vector<Diagnostic> portable_messages(std::string_view file_name, std::string_view text,
                                          size_t line, size_t column) {
  std::vector<Diagnostic> messages;
  for (const PortableNote& note : check_portable(text).notes) {
    Diagnostic message{Severity::Warning, std::string(file_name), line, 0, ""};
    if (line) {
      message.column = column + note.position;
    } else {
      message.text = "byte " + std::to_string(note.position) + ": ";
    }
    message.text += note.what + " [" + rule_name(note.rule) + "]";
    if (note.count > 1) message.text += " (" + std::to_string(note.count) + " times)";
    messages.push_back(message);
  }
  return messages;
}

}  // namespace songpack
