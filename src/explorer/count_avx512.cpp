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
#include <type_traits>
#include <utility>
#include <vector>

#include <immintrin.h>

#include "count_layout.h"
#include "counter_api.h"

// Only the code below is compiled for the level (see count_avx2.cpp).
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v4,avx512vpopcntdq,avx512vbmi,avx512vbmi2")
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

  // The pairs of c in a list and d in a row whose sum holds in H (see
  // TRowPairs): counted, or (a listing) each handed to Found(i, d), c the i-th
  // of the list; a listing's vectors seldom hold any.
  template <class TFound = std::nullptr_t>
  static std::uint64_t RowPairs(const TRowPairs& p, TFound Found = nullptr) {
    __m512i Total = _mm512_setzero_si512();
    for (std::size_t i = 0; i < p.Count; ++i) {
      const std::size_t c = std::size_t(p.Y[i]);
      const TWord* H = p.H + c / 64;
      const __m128i Right = _mm_cvtsi64_si128(std::int64_t(c % 64));
      const __m128i Left = _mm_cvtsi64_si128(std::int64_t(64 - c % 64));
      for (std::size_t w = p.From; w < p.End; w += 8) {
        const __mmask8 Part = Take(w, p.End);
        const __m512i v = _mm512_and_si512(Load(p.Row + w, Part), Stream(H + w, Right, Left, Part));
        if constexpr (std::is_same_v<TFound, std::nullptr_t>) {
          Total = _mm512_add_epi64(Total, _mm512_popcnt_epi64(v));
        } else if (const __mmask8 Held = _mm512_test_epi64_mask(v, v)) [[unlikely]] {
          alignas(64) std::array<TWord, 8> Words;
          _mm512_store_si512(Words.data(), v);
          for (unsigned k = Held; k; k &= k - 1) {
            const unsigned At = unsigned(std::countr_zero(k));
            for (TWord Bits = Words[At]; Bits; Bits &= Bits - 1) {
              Found(i, std::int32_t((w + At) * 64) + std::countr_zero(Bits));
            }
          }
        }
      }
    }
    return Sum(Total);
  }

  // The positions of the bits of the rows r.Row, eight words at a time
  // without a branch: the bytes that hold any bit packed by one compression
  // with their places, and the lowest bit of each found by two table lookups
  // (a nibble each). In rows as sparse as the count's, a byte rarely holds a
  // second bit: those are taken after the first ones, so that a row's
  // positions come in no set order.
  static TARNWICK_INLINE void Positions(const TPositionRows& r) {
    alignas(64) std::array<std::uint8_t, 64> Places;
    for (std::size_t i = 0; i < 64; ++i) Places[i] = std::uint8_t(i);
    const __m512i Place = _mm512_load_si512(Places.data());
    // the lowest bit of a nibble (none: 255 in the low one, so that the high one's is taken)
    const __m512i LowTz = _mm512_maskz_broadcast_i32x4(0xffff, _mm_setr_epi8(-1, 0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0));
    const __m512i HighTz = _mm512_maskz_broadcast_i32x4(0xffff, _mm_setr_epi8(8, 4, 5, 4, 6, 4, 5, 4, 7, 4, 5, 4, 6, 4, 5, 4));
    const __m512i Nibble = _mm512_set1_epi8(0x0f), One = _mm512_set1_epi8(1);
    // byte i of sixteen to the low byte of number i, the others cleared
    const __m512i Quarters = _mm512_srli_epi32(Place, 2);
    constexpr __mmask64 FirstOfFour = 0x1111111111111111;
    std::int32_t* Into = r.Into;
    // the lowest bit of each of the n bytes Bytes at places At, from bit From on
    const auto Emit = [&](__m512i At, __m512i Bytes, int n, std::int32_t From) {
      const __m512i Low = _mm512_shuffle_epi8(LowTz, _mm512_and_si512(Bytes, Nibble));
      const __m512i High = _mm512_shuffle_epi8(HighTz, _mm512_and_si512(_mm512_srli_epi16(Bytes, 4), Nibble));
      const __m512i Bit = _mm512_min_epu8(Low, High);
      const __m512i Base = _mm512_set1_epi32(From);
      // bytes 16 q to 16 q + 15 as sixteen numbers
      const auto Part = [&](int q) {
        const __m512i Widen = _mm512_add_epi8(Quarters, _mm512_set1_epi8(char(16 * q)));
        const __m512i a = _mm512_maskz_permutexvar_epi8(FirstOfFour, Widen, At);
        const __m512i b = _mm512_maskz_permutexvar_epi8(FirstOfFour, Widen, Bit);
        return _mm512_add_epi32(_mm512_add_epi32(_mm512_maskz_slli_epi32(0xffff, a, 3), b), Base);
      };
      _mm512_storeu_si512(Into, Part(0));
      if (n > 16) [[unlikely]] {
        for (int q = 1; q < 4; ++q) _mm512_storeu_si512(Into + 16 * q, Part(q));
      }
      Into += n;
    };
    for (std::size_t g = 0; g < r.Count; ++g) {
      for (std::size_t w = 0; w < r.Span; w += 8) {
        const __m512i v = Load(r.Row[g] + w, Take(w, r.Span));
        __mmask64 Held = _mm512_test_epi8_mask(v, v);
        __m512i At = _mm512_maskz_compress_epi8(Held, Place);
        __m512i Bytes = _mm512_maskz_compress_epi8(Held, v);
        const std::int32_t From = r.From + std::int32_t(w * 64);
        Emit(At, Bytes, std::popcount(Held), From);
        for (;;) {  // the bytes' further bits
          Bytes = _mm512_and_si512(Bytes, _mm512_sub_epi8(Bytes, One));
          Held = _mm512_test_epi8_mask(Bytes, Bytes);
          if (!Held) [[likely]] break;
          At = _mm512_maskz_compress_epi8(Held, At);
          Bytes = _mm512_maskz_compress_epi8(Held, Bytes);
          Emit(At, Bytes, std::popcount(Held), From);
        }
      }
    }
  }
};

}  // namespace

const TCountKernel Avx512Kernel{
    "x86-64-v4",
    [] {
      return bool(__builtin_cpu_supports("x86-64-v4")) &&
             bool(__builtin_cpu_supports("avx512vpopcntdq")) &&
             bool(__builtin_cpu_supports("avx512vbmi")) && bool(__builtin_cpu_supports("avx512vbmi2"));
    },
    [](const TLayout& Lay) -> std::unique_ptr<TClassCounter> {
      return std::make_unique<TCounter<TAvx512Kernel>>(Lay);
    }};

}  // namespace tarnwick::family
#pragma GCC pop_options
