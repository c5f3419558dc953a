// The dependency file a build writes beside the library: one Make rule, the library as its
// target and the list and every source as its prerequisites, a source to a line, each line
// but the last ending in a backslash, which make, ninja and CMake's DEPFILE read, so that a
// change to the list or to any source it names makes the library be packed again.
//
// Names are spelled so that GNU make and ninja both read back exactly the path the run used:
// a blank as "\ ", '#' as "\#", ':' as "\:", '$' as "$$"; letters, digits, bytes of 128 and
// above and + , / _ . ~ ) { } % @ ] ! - as they are. A name that one of them would read
// as another, or as more than a name (a ';' starts a command for make, an '=' makes the rule
// an assignment, ninja ends a name at a quote, '|', '&' or '*', a line break ends the rule),
// cannot be named: the rule leaves it out and says why. Paths use one separator, '/', where
// the system takes '\' as one too (Windows), which make, ninja and CMake read everywhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "io/file_system.h"
#include "io/status.h"

namespace songpack {

/// A path in a Make rule, as a target or a prerequisite; nothing, with the reason in
/// `*why`, when make or ninja would read another name there.
std::optional<std::string> make_escaped(const std::string& path, bool target, std::string* why);

/// A name the rule could not hold, and why.
struct UnnamedPath {
  std::string path;
  std::string why;
};

struct DepfileRule {
  /// The rule, or empty when the library or the list cannot be named, which leaves no rule.
  std::string text;
  /// What the rule leaves out, in the order met: the library, the list, sources.
  std::vector<UnnamedPath> left_out;
};

/// The rule of `library_path` on `list_path` and the sources, each as the run opened it.
/// `backslash_separates` tells that '\' separates folders, as on Windows: the paths are
/// then written with '/' alone.
DepfileRule depfile_rule(const std::string& library_path, const std::string& list_path,
                         const std::vector<std::string>& sources, bool backslash_separates);

/// Writes the rule to `path`, replacing what stands there only once it is whole.
Status write_depfile(FileSystem& files, const std::string& path, const std::string& rule);

}  // namespace songpack
