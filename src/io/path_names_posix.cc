#include "io/path_names.h"

namespace songpack {

// On POSIX only the slash separates folders: a backslash is a byte of a name.
const char* host_separators() { return "/"; }

}  // namespace songpack
