// What songlib prints about a library: the table of its slots, and the same as JSON.
#pragma once

#include <ostream>
#include <string>

#include "library/library_check.h"

namespace songpack {

/// A row per filled slot (slot, name, offset, length, the start of the text, escaped and cut
/// to fit `terminal_width`, or to 40 characters when it is 0), then the summary line and the
/// groups of voices.
void write_listing_table(std::ostream& out, const LibraryBytes& bytes, const LibraryCheck& check,
                         int terminal_width);

/// The groups of voices (voice_groups.h), a line each ("group duet: voices 1, 2 in slots 0, 1"),
/// as the table ends and check prints them; nothing for a library without groups.
void write_group_lines(std::ostream& out, const LibraryCheck& check);

/// The same as one JSON document, with the broken rules and the shared names, and, for a
/// library with groups of voices, "groups": [{"group", "voices": [{"slot", "voice"}],
/// "whole", "in_order"}].
void write_listing_json(std::ostream& out, const std::string& path, const LibraryBytes& bytes,
                        const LibraryCheck& check);

}  // namespace songpack
