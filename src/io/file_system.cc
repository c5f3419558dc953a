#include "io/file_system.h"

#include <algorithm>

namespace songpack {

std::string host_path(const std::string& path) {
  std::string converted = path;
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return converted;
}

}  // namespace songpack
