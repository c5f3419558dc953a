// The parts of a path, the one way every part of the tools takes them apart and joins them.
// Names as the tools read them, in song lists and from command lines, take '/' and '\' alike
// on every system: lists written on Windows name their sources with backslashes, and
// host_path() turns them into slashes before a file is opened. A path the system itself
// gives back, or one opened as it is written (a library's, where '\' is a byte of a name on
// POSIX), takes the host's own separators instead: '/' on POSIX, either on Windows.
#pragma once

#include <string>
#include <string_view>

namespace songpack {

/// Which bytes separate a folder from what it holds.
enum class Separators {
  Either,  // '/' and '\': names as the tools read them
  Host,    // the host's own: '/' on POSIX, '/' and '\' on Windows
};

/// The separators the host's own paths take (path_names_posix.cc, path_names_win32.cc).
const char* host_separators();

/// Whether `c` is one of `separators`.
bool is_path_separator(char c, Separators separators = Separators::Either);

/// The last part of `path`, after its last separator: the whole of a bare name, "" when
/// `path` ends in a separator.
std::string base_name(std::string_view path, Separators separators = Separators::Either);

/// What `path` begins with up to and including its last separator, "" for a bare name: a
/// name added to it names a file beside `path`.
std::string folder_prefix(std::string_view path, Separators separators = Separators::Either);

/// The folder that holds `path`: "" for a bare name (the working folder), the root's
/// separator for a name in the root, otherwise `path` up to its last separator.
std::string parent_folder(std::string_view path, Separators separators = Separators::Either);

/// base_name() without its extension, the last dot and what follows, unless that dot
/// begins the name.
std::string file_stem(std::string_view path);

/// `name` in `folder`: `folder` and a separator before `name`, unless `folder` is empty (the
/// working folder) or already ends in a separator.
std::string join_path(std::string_view folder, std::string_view name);

/// The path the host opens: every backslash becomes a slash, so that either separates
/// folders, as in song lists written for other systems.
std::string host_path(const std::string& path);

/// `path` made plain: backslashes as slashes, "." and empty parts dropped, "x/.." taken
/// back, so that paths that differ only so compare equal.
std::string plain_path(const std::string& path);

}  // namespace songpack
