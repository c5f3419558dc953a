// The private files that replacements are built in, on POSIX systems. A private file is made
// in the folder of the file it will replace, unnamed where the file system allows (O_TMPFILE),
// and its writer holds a lock on it (flock) for as long as it lives. When it must have a name,
// for the moment before the rename or for its whole life where files cannot be unnamed, the
// name is the target's followed by ".songpack-" and six letters or digits. A `kill -9` or a
// power cut may leave such a file behind; the next replacement of the same target removes it
// once no writer holds its lock.
#pragma once

#include <string>

namespace songpack {

/// The part that follows the target's name in a private file's name, before six letters.
constexpr const char* PRIVATE_NAME_INFIX = ".songpack-";

/// A private file: its descriptor, open for reading and writing and locked, and its name,
/// empty while it has none. `record` is its entry for removal on an interrupt, or -1.
struct PrivateFile {
  int fd = -1;
  std::string name;
  int record = -1;
};

/// Makes a private file in `folder`, named after `target` (a path in `folder`) if it must be
/// named; `renamed` tells that it will be renamed over `target`, and so be named then.
/// Leftovers for `target` are removed first wherever a name may be given. Returns false with
/// the errno value in `*error`.
bool make_private_file(const std::string& folder, const std::string& target, bool renamed,
                       PrivateFile* file, int* error);

/// Gives the unnamed private file `fd` a new name beside `target`, into `*name`, holding the
/// interrupts back. Returns 0 or an errno value.
int name_private_file(int fd, const std::string& target, std::string* name);

/// Whether `entry` is the name of a private file of the target named `target_name`: that
/// name, the infix and six letters or digits.
bool is_private_name(const std::string& target_name, const std::string& entry);

/// Removes the private files of `target` that a run ended without removing: those of this
/// user, with one link, whose lock no writer holds.
void remove_leftovers(const std::string& target);

/// The folder of `path` (path_names.h), as a path to open: "." for the working folder.
std::string folder_to_open(const std::string& path);

}  // namespace songpack
