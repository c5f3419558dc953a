// A 64-bit hash of a byte string fed in pieces of any size, to tell whether a text read twice
// came out the same. Not for anything that an adversary chooses to collide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace songpack {

class TextHash {
 public:
  void add(const char* data, size_t n) {
    size_ += n;
    // Top up a word held from the last piece first.
    while (n > 0 && held_ > 0) {
      word_ |= uint64_t{static_cast<unsigned char>(*data++)} << (8 * held_);
      --n;
      if (++held_ == 8) mix_held();
    }
    for (; n >= 8; n -= 8, data += 8) {
      uint64_t word;
      std::memcpy(&word, data, 8);
      mix(word);
    }
    for (; n > 0; --n) {
      word_ |= uint64_t{static_cast<unsigned char>(*data++)} << (8 * held_);
      if (++held_ == 8) mix_held();
    }
  }

  uint64_t value() const {
    uint64_t h = state_;
    h ^= word_ + size_ * 0x9E3779B97F4A7C15ull;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
  }

 private:
  void mix(uint64_t word) {
    state_ = (state_ ^ word) * 0x100000001B3ull * 0x9E3779B1ull;
    state_ ^= state_ >> 29;
  }
  void mix_held() {
    mix(word_);
    word_ = 0;
    held_ = 0;
  }

  uint64_t state_ = 0xCBF29CE484222325ull;
  uint64_t word_ = 0;
  unsigned held_ = 0;
  uint64_t size_ = 0;
};

}  // namespace songpack
