// What the x86 vector kernels share: where each stream of a row pair starts for
// a candidate, as their shift instructions take it. Included, like
// count_kernel.h, inside each kernel file's target level.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <immintrin.h>

#include "count_kernel.h"

namespace tarnwick::family {
namespace {  // see count_kernel.h: a copy per kernel's file

// The words of the group that holds bit From, and of those after it up to N,
// as a mask: the words before From's word off, and its bits before From.
template <std::size_t N>
TARNWICK_INLINE std::array<TWord, N> KeepFrom(std::size_t From) {
  const std::size_t First = From / 64, w = First & ~(GroupWords - 1);
  std::array<TWord, N> Keep;
  for (std::size_t i = 0; i < N; ++i) {
    Keep[i] = w + i < First ? 0 : w + i == First ? ~TWord(0) << (From % 64) : ~TWord(0);
  }
  return Keep;
}

// Each stream's bit shifts right and left that join two words into one aligned
// word (a left shift of 64 shifts all out), as the shift instructions take them.
template <int Streams>
struct TShifts {
  __m128i Right[Streams], Left[Streams];

  TARNWICK_INLINE void Set(int s, std::size_t Bits) {
    Right[s] = _mm_cvtsi64_si128(std::int64_t(Bits));
    Left[s] = _mm_cvtsi64_si128(std::int64_t(64 - Bits));
  }
  TARNWICK_INLINE explicit TShifts(const unsigned* Shift) {
    for (int s = 0; s < Streams; ++s) Set(s, Shift[s]);
  }
  TShifts() = default;  // set stream by stream
};

// Stream s of candidate y: its first word, and its shifts.
template <int Streams>
struct TStreamStarts : TShifts<Streams> {
  std::array<const TWord*, Streams> Row;

  TARNWICK_INLINE TStreamStarts(const TRowPair<Streams>& p, std::size_t y) {
    for (int s = 0; s < Streams; ++s) {
      const std::size_t u = y + p.Offset[s];
      Row[s] = p.Row[s] + u / 64;
      this->Set(s, u % 64);
    }
  }
};

}  // namespace
}  // namespace tarnwick::family
