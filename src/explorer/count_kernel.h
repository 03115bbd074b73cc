// What every kernel of the count shares: the row pairs it sums and the shifted
// read, and the plain kernel, which any processor runs.
//
// Everything here has internal linkage: each kernel's file compiles its own
// copy for its instruction set, and no copy may stand in for another's when
// the files are linked.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "count_layout.h"

#if defined(__GNUC__)
#define TARNWICK_INLINE inline __attribute__((always_inline))
#define TARNWICK_NOINLINE __attribute__((noinline))
#else
#define TARNWICK_INLINE inline
#define TARNWICK_NOINLINE
#endif

namespace tarnwick::family {
namespace {

// A shifted read: bits Shift ... Shift + 63 of the row from word w on.
TARNWICK_INLINE TWord ShiftedWord(const TWord* Row, unsigned Shift, std::size_t w) {
  return (Row[w] >> Shift) | (Row[w + 1] << 1 << (63 - Shift));
}

// The last two members, c and d, are counted together (see TCounter): the sum,
// over every c in the bits of FR (words From to End), of the bits set in
// In & every stream, stream s read from c's position plus Offset[s] on; over
// Span words, a whole number of groups of four.
template <int Streams>
struct TRowPair {
  const TWord* FR;
  std::size_t From, End;
  const TWord* In;
  std::size_t Span;
  std::array<const TWord*, Streams> Row;
  std::array<std::size_t, Streams> Offset;
  bool WithItself;  // d's row is c's own: count c = d too
};

// What a row pair sums: pairs (c, d), and pairs c = d.
struct TPairSums {
  std::uint64_t Pairs = 0, Same = 0;
};

// Whether c at y meets the conditions with itself as d: stream s at c + d is
// read at Offset[s] + 2 y, less the words In starts after.
template <int Streams>
TARNWICK_INLINE std::uint64_t WithItself(const TRowPair<Streams>& p, std::size_t y) {
  TWord All = 1;
  for (std::size_t s = 0; s < Streams; ++s) {
    const std::size_t u = p.Offset[s] - p.From * 64 + 2 * y;
    All &= p.Row[s][u / 64] >> (u % 64);
  }
  return All & 1;
}

// The positions of the bits in Count rows of Span words each (whole groups),
// From plus the bit's place in its row, into Into row after row, in no set
// order within a row; Into has room for 64 more than the bits.
struct TPositionRows {
  const TWord* const* Row;
  std::size_t Count, Span;
  std::int32_t From;
  std::int32_t* Into;
};

// Pairs of a list and a row: the number of pairs (c, d), c each of the Count
// positions Y, d a bit of Row's words From to End (whole groups), for which bit
// c + d of H is set. H is read from word From + Y / 64 to End + Y / 64 + 8.
struct TRowPairs {
  const std::int32_t* Y;
  std::size_t Count;
  const TWord* Row;
  std::size_t From, End;
  const TWord* H;
};

// A kernel is a type with the two operations the count spends its time in:
//   Combine<Streams, Store>(In, Out, From, Words, Row, Shift): Candidates In &
//     every stream (Row[s] read Shift[s] bits on), from position From to the
//     end of the block's Words: counted, and stored into Out (Store); Words is
//     a whole number of groups.
//   SumRowPair(p): the sums of the row pair p.
// and may have RowPairs(TRowPairs p[, Found]), pairs against a row of sums
// counted (or listed), which SumPairs otherwise reads a bit at a time, and Positions(TPositionRows r),
// which Gather otherwise takes a bit at a time.
// The plain kernel, a word at a time.
struct TPlainKernel {
  template <int Streams, bool Store>
  static TARNWICK_INLINE std::uint64_t Combine(const TWord* In, TWord* Out, std::size_t From,
                                               std::size_t Words, const TWord* const* Row,
                                               const unsigned* Shift) {
    std::uint64_t Count = 0;
    TWord Mask = ~TWord(0) << (From % 64);
    for (std::size_t w = From / 64; w < Words; ++w, Mask = ~TWord(0)) {
      TWord v = In[w] & Mask;
      for (int s = 0; s < Streams; ++s) v &= ShiftedWord(Row[s], Shift[s], w);
      if constexpr (Store) Out[w] = v;
      Count += std::uint64_t(std::popcount(v));
    }
    return Count;
  }

  template <int Streams>
  static TPairSums SumRowPair(const TRowPair<Streams>& p) {
    std::uint64_t Count = 0, Same = 0;
    for (std::size_t w = p.From; w < p.End; ++w) {
      for (TWord Bits = p.FR[w]; Bits; Bits &= Bits - 1) {
        const std::size_t y = w * 64 + std::size_t(std::countr_zero(Bits));
        if (p.WithItself) Same += WithItself(p, y);
        for (std::size_t i = 0; i < p.Span; ++i) {
          TWord v = p.In[i];
          for (int s = 0; s < Streams; ++s) {
            const std::size_t u = y + p.Offset[std::size_t(s)];
            v &= ShiftedWord(p.Row[std::size_t(s)] + u / 64, unsigned(u % 64), i);
          }
          Count += std::uint64_t(std::popcount(v));
        }
      }
    }
    return {Count, Same};
  }
};

}  // namespace
}  // namespace tarnwick::family
