// The vector operations of scan_kernels.h, for SSE2, in a file compiled for it AVX2, and
// WebAssembly's 128-bit SIMD where the page's engine is built with it.
// Each gives: Block, WIDTH, load, splat, eq, both, either, mask (one bit per byte), any (a
// byte set), zero, minus, plus, lane_sum (the sum of the block's bytes as unsigned values), and
// HAS_LOOKUP with, where it is true, table (sixteen bytes, in every lane) and lookup (each
// byte replaced by the table's entry at its low four bits, or by zero from 128 up).
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __AVX2__
#include <immintrin.h>
#endif
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace songpack {
namespace {

#ifdef __SSE2__
struct Sse2 {
  using Block = __m128i;
  static constexpr size_t WIDTH = 16;
  static Block load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const Block*>(at)); }
  static Block splat(char c) { return _mm_set1_epi8(c); }
  static Block eq(Block a, Block b) { return _mm_cmpeq_epi8(a, b); }
  static Block both(Block a, Block b) { return _mm_and_si128(a, b); }
  static Block either(Block a, Block b) { return _mm_or_si128(a, b); }
  static uint32_t mask(Block a) { return static_cast<uint32_t>(_mm_movemask_epi8(a)); }
  static bool any(Block a) { return _mm_movemask_epi8(a) != 0; }
  static Block zero() { return _mm_setzero_si128(); }
  static Block minus(Block a, Block b) { return _mm_sub_epi8(a, b); }
  static Block plus(Block a, Block b) { return _mm_add_epi8(a, b); }
  static size_t lane_sum(Block a) {
    Block sums = _mm_sad_epu8(a, _mm_setzero_si128());
    return static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  static constexpr bool HAS_LOOKUP = false;
};
#endif

#ifdef __AVX2__
struct Avx2 {
  using Block = __m256i;
  static constexpr size_t WIDTH = 32;
  static Block load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const Block*>(at));
  }
  static Block splat(char c) { return _mm256_set1_epi8(c); }
  static Block eq(Block a, Block b) { return _mm256_cmpeq_epi8(a, b); }
  static Block both(Block a, Block b) { return _mm256_and_si256(a, b); }
  static Block either(Block a, Block b) { return _mm256_or_si256(a, b); }
  static uint32_t mask(Block a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }
  static bool any(Block a) { return !_mm256_testz_si256(a, a); }
  static Block zero() { return _mm256_setzero_si256(); }
  static Block minus(Block a, Block b) { return _mm256_sub_epi8(a, b); }
  static Block plus(Block a, Block b) { return _mm256_add_epi8(a, b); }
  static size_t lane_sum(Block a) {
    Block sums = _mm256_sad_epu8(a, _mm256_setzero_si256());
    return static_cast<size_t>(_mm256_extract_epi64(sums, 0)) +
           static_cast<size_t>(_mm256_extract_epi64(sums, 1)) +
           static_cast<size_t>(_mm256_extract_epi64(sums, 2)) +
           static_cast<size_t>(_mm256_extract_epi64(sums, 3));
  }
  static constexpr bool HAS_LOOKUP = true;
  static Block table(const unsigned char (&entries)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
  }
  static Block lookup(Block table, Block index) { return _mm256_shuffle_epi8(table, index); }
};
#endif

#ifdef __wasm_simd128__
struct Wasm128 {
  using Block = v128_t;
  static constexpr size_t WIDTH = 16;
  static Block load(const char* at) { return wasm_v128_load(at); }
  static Block splat(char c) { return wasm_i8x16_splat(c); }
  static Block eq(Block a, Block b) { return wasm_i8x16_eq(a, b); }
  static Block both(Block a, Block b) { return wasm_v128_and(a, b); }
  static Block either(Block a, Block b) { return wasm_v128_or(a, b); }
  static uint32_t mask(Block a) { return wasm_i8x16_bitmask(a); }
  static bool any(Block a) { return wasm_v128_any_true(a); }
  static Block zero() { return wasm_i8x16_splat(0); }
  static Block minus(Block a, Block b) { return wasm_i8x16_sub(a, b); }
  static Block plus(Block a, Block b) { return wasm_i8x16_add(a, b); }
  static size_t lane_sum(Block a) {
    const Block sums = wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(a));
    return static_cast<size_t>(wasm_u32x4_extract_lane(sums, 0)) +
           wasm_u32x4_extract_lane(sums, 1) + wasm_u32x4_extract_lane(sums, 2) +
           wasm_u32x4_extract_lane(sums, 3);
  }
  static constexpr bool HAS_LOOKUP = true;
  static Block table(const unsigned char (&entries)[16]) { return wasm_v128_load(entries); }
  // A swizzle takes an index from 16 up as zero: keeping the low four bits and the top one
  // makes it look up as SSSE3's shuffle does.
  static Block lookup(Block table, Block index) {
    return wasm_i8x16_swizzle(table,
                              wasm_v128_and(index, wasm_i8x16_splat(static_cast<char>(0x8F))));
  }
};
#endif

// One byte at a time, where the processor offers no vectors this code knows.
struct Bytes {
  using Block = uint8_t;
  static constexpr size_t WIDTH = 1;
  static Block load(const char* at) { return static_cast<Block>(*at); }
  static Block splat(char c) { return static_cast<Block>(c); }
  static Block eq(Block a, Block b) { return a == b ? 0xFF : 0; }
  static Block both(Block a, Block b) { return a & b; }
  static Block either(Block a, Block b) { return a | b; }
  static uint32_t mask(Block a) { return a & 1; }
  static bool any(Block a) { return a != 0; }
  static Block zero() { return 0; }
  static Block minus(Block a, Block b) { return static_cast<Block>(a - b); }
  static Block plus(Block a, Block b) { return static_cast<Block>(a + b); }
  static size_t lane_sum(Block a) { return a; }
  static constexpr bool HAS_LOOKUP = false;
};

/// The widest vectors every processor of this kind has.
#if defined(__SSE2__)
using BaseVectors = Sse2;
#elif defined(__wasm_simd128__)
using BaseVectors = Wasm128;
#else
using BaseVectors = Bytes;
#endif

}  // namespace
}  // namespace songpack
