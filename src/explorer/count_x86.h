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

// Stream s of candidate y: its first word, and the bit shifts right and left
// that join two words into one aligned word (a left shift of 64 shifts all out).
template <int Streams>
struct TStreamStarts {
  std::array<const TWord*, Streams> Row;
  __m128i Right[Streams], Left[Streams];

  TARNWICK_INLINE TStreamStarts(const TRowPair<Streams>& p, std::size_t y) {
    for (std::size_t s = 0; s < Streams; ++s) {
      const std::size_t u = y + p.Offset[s];
      Row[s] = p.Row[s] + u / 64;
      Right[s] = _mm_cvtsi64_si128(std::int64_t(u % 64));
      Left[s] = _mm_cvtsi64_si128(std::int64_t(64 - u % 64));
    }
  }
};

}  // namespace
}  // namespace tarnwick::family
