#include "io/file_system.h"

#include <algorithm>
#include <cstring>

namespace songpack {

std::string host_path(const std::string& path) {
  std::string converted = path;
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return converted;
}

std::string error_text(int error) {
  if (error == NOT_A_REGULAR_FILE) return "not a regular file";
  if (error == FILE_IN_USE) return "another program has it open";
  return std::strerror(error);
}

}  // namespace songpack
