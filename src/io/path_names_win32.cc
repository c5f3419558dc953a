#include "io/path_names.h"

namespace songpack {

// Windows takes either slash as a separator.
const char* host_separators() { return "/\\"; }

}  // namespace songpack
