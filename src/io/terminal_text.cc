#include "io/terminal_text.h"

namespace songpack {
namespace {

bool is_console_control(unsigned char byte) {
  return byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13;
}

void append_caret(std::string& out, unsigned char low_seven_bits) {
  out += '^';
  out += static_cast<char>(low_seven_bits == 0x7F ? '?' : low_seven_bits + 0x40);
}

}  // namespace

std::string terminal_safe(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if ((byte < 0x20 && !is_console_control(byte)) || byte == 0x7F) {
      append_caret(out, byte);
      continue;
    }
    unsigned char next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += "M-";
      append_caret(out, next - 0x80);
      ++i;
      continue;
    }
    out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace songpack
