// The count's AVX-512 kernel, eight words at a time and counted by the vector
// popcount instruction, for x86-64-v4 processors that have it (VPOPCNTQ).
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

// Only the code below is compiled for the level (see count_avx2.cpp).
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v4,avx512vpopcntdq")
#include "count_kernel.h"
#include "count_x86.h"
#include "counter.h"

namespace tarnwick::family {
namespace {

// Eight words from w on, or only the first four (a last group of four).
TARNWICK_INLINE __m512i Load(const TWord* w, __mmask8 Words) {
  return _mm512_maskz_loadu_epi64(Words, w);
}

// A vector of stream s's words: Row read Right bits on. (The zero-masking
// forms of the shifts and the sum below: GCC 12's plain ones warn of an
// undefined vector they start from.)
constexpr __mmask8 All = 0xff;
TARNWICK_INLINE __m512i Stream(const TWord* Row, __m128i Right, __m128i Left, __mmask8 Words) {
  return _mm512_or_si512(_mm512_maskz_srl_epi64(All, Load(Row, Words), Right),
                         _mm512_maskz_sll_epi64(All, Load(Row + 1, Words), Left));
}

TARNWICK_INLINE std::uint64_t Sum(__m512i v) {
  alignas(64) std::array<std::uint64_t, 8> Words;
  _mm512_store_si512(Words.data(), v);
  std::uint64_t n = 0;
  for (const std::uint64_t w : Words) n += w;
  return n;
}

struct TAvx512Kernel {
  static_assert(GroupWords == 4, "a vector is two groups, or the last one alone");

  // The words from w to End a vector takes: eight, or the last group's four.
  static TARNWICK_INLINE __mmask8 Take(std::size_t w, std::size_t End) {
    return End - w >= 8 ? __mmask8(0xff) : __mmask8(0x0f);
  }

  template <int Streams, bool Store>
  static TARNWICK_INLINE std::uint64_t Combine(const TWord* In, TWord* Out, std::size_t From,
                                               std::size_t Words, const TWord* const* Row,
                                               const unsigned* Shift) {
    // From the group that holds From, the words before From masked off.
    std::size_t w = From / 64 & ~(GroupWords - 1);
    const auto Keep = KeepFrom<8>(From);
    __m512i Mask = _mm512_loadu_si512(Keep.data());
    const TShifts<Streams> At(Shift);
    __m512i Total = _mm512_setzero_si512();
    for (; w < Words; w += 8) {
      const __mmask8 Part = Take(w, Words);
      __m512i v = _mm512_and_si512(Load(In + w, Part), Mask);
      Mask = _mm512_set1_epi64(-1);
      for (int s = 0; s < Streams; ++s)
        v = _mm512_and_si512(v, Stream(Row[s] + w, At.Right[s], At.Left[s], Part));
      if constexpr (Store) _mm512_mask_storeu_epi64(Out + w, Part, v);
      Total = _mm512_add_epi64(Total, _mm512_popcnt_epi64(v));
    }
    return Sum(Total);
  }

  template <int Streams>
  static TPairSums SumRowPair(const TRowPair<Streams>& p) {
    std::uint64_t Same = 0;
    __m512i Total = _mm512_setzero_si512();
    for (std::size_t w = p.From; w < p.End; ++w) {
      for (TWord Bits = p.FR[w]; Bits; Bits &= Bits - 1) {
        const std::size_t y = w * 64 + std::size_t(std::countr_zero(Bits));
        if (p.WithItself) Same += WithItself(p, y);
        const TStreamStarts<Streams> At(p, y);
        for (std::size_t i = 0; i < p.Span; i += 8) {
          const __mmask8 Part = Take(i, p.Span);
          __m512i v = Load(p.In + i, Part);
          for (std::size_t s = 0; s < Streams; ++s) {
            v = _mm512_and_si512(v, Stream(At.Row[s] + i, At.Right[s], At.Left[s], Part));
          }
          Total = _mm512_add_epi64(Total, _mm512_popcnt_epi64(v));
        }
      }
    }
    return {Sum(Total), Same};
  }
};

}  // namespace

const TCountKernel Avx512Kernel{
    "x86-64-v4",
    [] {
      return bool(__builtin_cpu_supports("x86-64-v4")) &&
             bool(__builtin_cpu_supports("avx512vpopcntdq"));
    },
    [](const TLayout& Lay) -> std::unique_ptr<TClassCounter> {
      return std::make_unique<TCounter<TAvx512Kernel>>(Lay);
    }};

}  // namespace tarnwick::family
#pragma GCC pop_options
