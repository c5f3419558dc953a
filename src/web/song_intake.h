// What the page takes in, dropped or picked: song headers, a data folder with its song list,
// collections of ring tones and MIDI files. Each goes where songpack would find it in the
// workspace.
#pragma once

#include <string>
#include <vector>

#include "web/incoming_file.h"
#include "web/workspace.h"

namespace songpack {

/// What the user said the files are.
enum class IntakeKind {
  Any,        // told apart by their names
  Headers,    // song sources, each listed as a song
  Folder,     // a folder: its song list and sources
  RingTones,  // collections of ring tones, imported as `songlib import` does
  Midi,       // MIDI files, imported as `songlib import` does
};

/// The line the page shows for `message`: its own words, or the import's as `songlib
/// import` says them.
std::string intake_text(const IntakeMessage& message);

struct IntakeReport {
  std::vector<IntakeMessage> messages;
  size_t songs_listed = 0;  // list lines added, or those of the folder's list
};

/// Takes `files` into `workspace`.
///   - A song list (a file named "!flist") makes the folder it lies in the data folder: the
///     workspace is replaced by that folder, whatever lies outside it left out. Of several,
///     the one nearest the top is taken.
///   - A collection of ring tones or a MIDI file (by its name ending in .txt, .rtttl, .rtx,
///     .mid or .midi, by its first bytes, or by `kind`) is imported (imported_songs.h): a
///     header and a list line for each song, in the portable form, when they all fit.
///   - Any other file is a song source: it goes into the data folder under its own name and
///     is listed unless a list line names it already.
/// The files' bytes move into the workspace.
IntakeReport take_in(Workspace& workspace, std::vector<IncomingFile> files, IntakeKind kind);

}  // namespace songpack
