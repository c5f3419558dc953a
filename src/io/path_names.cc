#include "io/path_names.h"

#include <algorithm>
#include <vector>

namespace songpack {
namespace {

const char* separator_bytes(Separators separators) {
  return separators == Separators::Host ? host_separators() : "/\\";
}

// Where the last separator stands, or npos.
size_t last_separator(std::string_view path, Separators separators) {
  return path.find_last_of(separator_bytes(separators));
}

}  // namespace

bool is_path_separator(char c, Separators separators) {
  return c != '\0' &&
         std::string_view(separator_bytes(separators)).find(c) != std::string_view::npos;
}

std::string base_name(std::string_view path, Separators separators) {
  const size_t separator = last_separator(path, separators);
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string folder_prefix(std::string_view path, Separators separators) {
  const size_t separator = last_separator(path, separators);
  return separator == std::string_view::npos ? std::string()
                                             : std::string(path.substr(0, separator + 1));
}

std::string parent_folder(std::string_view path, Separators separators) {
  const size_t separator = last_separator(path, separators);
  if (separator == std::string_view::npos) return std::string();
  return std::string(path.substr(0, separator == 0 ? 1 : separator));
}

std::string file_stem(std::string_view path) {
  std::string name = base_name(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !is_path_separator(path.back())) path += '/';
  return path.append(name);
}

std::string host_path(const std::string& path) {
  std::string converted = path;
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return converted;
}

std::string plain_path(const std::string& path) {
  const std::string converted = host_path(path);
  const bool absolute = !converted.empty() && converted[0] == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= converted.size()) {
    size_t end = converted.find('/', start);
    if (end == std::string::npos) end = converted.size();
    std::string part = converted.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part != ".." || !absolute) {
      parts.push_back(part);
    }
  }
  std::string plain = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) plain += (i > 0 ? "/" : "") + parts[i];
  return plain.empty() ? "." : plain;
}

}  // namespace songpack
