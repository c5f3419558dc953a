#include "io/status.h"

#include <cstdio>
#include <cstring>

namespace songpack {

std::string error_text(int error) {
  if (error == NOT_A_REGULAR_FILE) return "not a regular file";
  if (error == FILE_IN_USE) return "another program has it open";
  if (error == NOT_WRITTEN_IN_PLACE) {
    return "a socket or a block device, which is neither replaced nor written into";
  }
  if (error == PLANTED_LINK) {
    return "a link that another user put in a shared folder, which is never followed";
  }
  return std::strerror(error);
}

Status::Status(std::string file, std::string what)
    : file_(std::move(file)), what_(std::move(what)) {
  message_ = file_.empty() ? what_ : printable(file_) + ": " + what_;
}

Status io_error(std::string_view path, std::string_view action, int error_number) {
  std::string what(action);
  what += ": ";
  what += error_text(error_number);
  // A message about no path still has the place of one.
  if (path.empty()) return Status::error(": " + what);
  return Status::error_in(std::string(path), std::move(what));
}

std::string printable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    unsigned char next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    // A C1 control in UTF-8 is 0xC2 followed by 0x80 to 0x9F; escaping the lead byte keeps
    // the pair inert.
    bool c1_lead = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
    if (byte >= 0x20 && byte != 0x7F && !c1_lead) {
      out += static_cast<char>(byte);
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
  }
  return out;
}

}  // namespace songpack
