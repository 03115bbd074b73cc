// The count's AVX2 kernel, four words at a time, for processors of the
// x86-64-v3 level (AVX2, BMI2, the popcount instruction).
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <immintrin.h>

#include "count_layout.h"
#include "counter_api.h"

// Only the code below is compiled for the level: the standard headers above
// are not, so that none of their functions built here stands in for the
// baseline one elsewhere.
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v3")
#include "count_kernel.h"
#include "count_x86.h"
#include "counter.h"

namespace tarnwick::family {
namespace {

TARNWICK_INLINE __m256i Load(const TWord* w) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
}

struct TAvx2Kernel {
  static_assert(GroupWords == 4, "a group is one vector");

  template <int Streams, bool Store>
  static TARNWICK_INLINE std::uint64_t Combine(const TWord* In, TWord* Out, std::size_t From,
                                               std::size_t Words, const TWord* const* Row,
                                               const unsigned* Shift) {
    // From the group that holds From, the words before From masked off.
    std::size_t w = From / 64 & ~(GroupWords - 1);
    const auto Keep = KeepFrom<GroupWords>(From);
    __m256i Mask = Load(Keep.data());
    const TShifts<Streams> At(Shift);
    std::uint64_t Count = 0;
    for (; w < Words; w += GroupWords) {
      __m256i v = _mm256_and_si256(Load(In + w), Mask);
      Mask = _mm256_set1_epi64x(-1);
      for (int s = 0; s < Streams; ++s) {
        v = _mm256_and_si256(v,
                             _mm256_or_si256(_mm256_srl_epi64(Load(Row[s] + w), At.Right[s]),
                                             _mm256_sll_epi64(Load(Row[s] + w + 1), At.Left[s])));
      }
      if constexpr (Store) _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + w), v);
      Count += std::uint64_t(_mm_popcnt_u64(std::uint64_t(_mm256_extract_epi64(v, 0))) +
                             _mm_popcnt_u64(std::uint64_t(_mm256_extract_epi64(v, 1))) +
                             _mm_popcnt_u64(std::uint64_t(_mm256_extract_epi64(v, 2))) +
                             _mm_popcnt_u64(std::uint64_t(_mm256_extract_epi64(v, 3))));
    }
    return Count;
  }

  // Four words at a time, counted by a nibble lookup, since taking the words
  // apart for the popcount instruction costs more than the count.
  template <int Streams>
  static TPairSums SumRowPair(const TRowPair<Streams>& p) {
    std::uint64_t Same = 0;
    const __m256i Nibbles = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1,
                                             1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i Low = _mm256_set1_epi8(0x0f);
    __m256i Total = _mm256_setzero_si256();
    for (std::size_t w = p.From; w < p.End; ++w) {
      for (TWord Bits = p.FR[w]; Bits; Bits &= Bits - 1) {
        const std::size_t y = w * 64 + std::size_t(std::countr_zero(Bits));
        if (p.WithItself) Same += WithItself(p, y);
        const TStreamStarts<Streams> At(p, y);
        for (std::size_t i = 0; i < p.Span; i += 4) {
          __m256i v = Load(p.In + i);
          for (std::size_t s = 0; s < Streams; ++s) {
            v = _mm256_and_si256(
                v, _mm256_or_si256(_mm256_srl_epi64(Load(At.Row[s] + i), At.Right[s]),
                                   _mm256_sll_epi64(Load(At.Row[s] + i + 1), At.Left[s])));
          }
          const __m256i n = _mm256_add_epi8(
              _mm256_shuffle_epi8(Nibbles, _mm256_and_si256(v, Low)),
              _mm256_shuffle_epi8(Nibbles, _mm256_and_si256(_mm256_srli_epi16(v, 4), Low)));
          Total = _mm256_add_epi64(Total, _mm256_sad_epu8(n, _mm256_setzero_si256()));
        }
      }
    }
    return {std::uint64_t(_mm256_extract_epi64(Total, 0) + _mm256_extract_epi64(Total, 1) +
                          _mm256_extract_epi64(Total, 2) + _mm256_extract_epi64(Total, 3)),
            Same};
  }
};

}  // namespace

const TCountKernel Avx2Kernel{"x86-64-v3", [] { return bool(__builtin_cpu_supports("x86-64-v3")); },
                              [](const TLayout& Lay) -> std::unique_ptr<TClassCounter> {
                                return std::make_unique<TCounter<TAvx2Kernel>>(Lay);
                              }};

}  // namespace tarnwick::family
#pragma GCC pop_options
