// Hints on what a song list probably meant, said beside a run's messages so that a slip in the
// list does not cost a search: a line that is empty, that ends in blanks, that names the list
// itself (as `ls` in the list's folder writes it), or that names a file which is there only
// in another case (a list written on Windows and packed on Linux); a list with no line; and,
// when the list cannot be opened, the folder that was looked in and a file that stands there
// under a near name (`!flist.txt`, as Notepad saves it).
//
// Hints on a line take the compilers' form, `data/!flist:3: warning: ...`, and count as
// warnings; they change neither the library nor the exit status.
#pragma once

#include <cstddef>
#include <string>

#include "io/file_system.h"
#include "io/status.h"
#include "pack/build_options.h"
#include "pack/build_report.h"
#include "songlist/list_lines.h"

namespace songpack {

struct BuildContext;

/// Says why the song of list line `line_number` (from 1) is packed empty: that the line is
/// empty, or `problem`. For the sizing pass, once.
void say_unread_song(BuildContext& build, size_t line_number, const ListLine& line,
                     const Status& problem);

/// Says what the name on list line `line_number` probably meant: `name` is the line's path
/// (without a declaration after a colon), `opened` whether its source could be opened.
void review_list_line_name(BuildContext& build, size_t line_number, const std::string& name,
                           bool opened);

/// Warns when the first line shows a list saved in another encoding than the names it
/// should hold.
void review_list_encoding(const ListLine& first, const std::string& list_path, BuildReport& report);

/// Says that the list holds no line, so that the library holds no song.
void say_empty_list(BuildContext& build);

/// After the list at `list_path` could not be opened: the absolute folder looked in, and the
/// names there that are near the list's, or that the folder is not there.
void hint_missing_list(FileSystem& files, const std::string& list_path, BuildReport& report);

/// After the list could not be opened by a program started in its own folder (as a
/// double-click starts it): where the examples that came with it are, when they stand where
/// the Windows .zip puts them, `examples/classics` beside the program's folder.
void hint_bundled_examples(FileSystem& files, const BuildOptions& options, BuildReport& report);

/// The path that `relative`, taken in `folder` ("" or ending in a separator), names on the
/// disk when each of its parts may differ in case; "" when a part is there in no case.
/// `*exact` tells whether every part is there as written. Separators become '/'.
std::string found_in_any_case(FileSystem& files, const std::string& folder,
                              const std::string& relative, bool* exact);

}  // namespace songpack
