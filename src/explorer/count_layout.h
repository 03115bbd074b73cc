// The count's tables: a class's primes and means as bitsets, laid out in blocks.
//
// Why this holds. Members of one set share one residue class r mod L (see
// ClassModulus), and every subset size m from 1 to K divides L (L holds every
// m < K, and 4 and 3, and K itself: K = 2, 3, 4 divide 12, K = 5, 6 divide 60;
// checked below). Number the class's D-digit numbers Base + L x, x = 0, 1, ...
// (Base its smallest). A subset of m members at positions summing to t has the
// mean (m Base + L t) / m = Base + (L / m) t: always whole, and prime exactly
// when bit t of the fixed table P_m (bit t set when Base + (L / m) t is prime)
// is set. So with members at x1 < ... < xk chosen, the positions x > xk that
// can join are the members (P_1) for which, for every subset S of the chosen,
// bit x + sum(S) of P_(|S|+1) is set: an AND of the tables shifted by the
// subsets' sums. The last member is never listed, only counted, and the one
// before it is read only as the bits of a row (see TCounter).
//
// Blocks. A table's bits are laid out by x mod Q, Q a product of small primes p
// below the smallest member: row sigma of P_m holds the bits sigma + Q u. When
// Base + (L / m) sigma is a multiple of p, so is every number of the row, and
// none is prime (each is above p): the row is empty. Whether the block of
// positions x = rho mod Q survives the shift by t therefore depends on
// (rho + t) mod p alone, and a set's earlier members rule out most blocks for
// the next one before any word is read (for three members mod 5, typically all
// but one of the five). A prime of L itself leaves every number of the class
// Base mod p, and empties a row only in the tables whose step L / m it does
// not divide: 2 in P_4, where a sum of four positions must be even for the
// mean to be odd, 3 in P_3 and P_6, 5 in P_5.
//
// Downwards. Numbered Base - L x from the class's largest member Base instead,
// a mean of m members is Base - (L / m) t, and all of the above holds the same:
// the count of a first member's sets is then that of the sets it is the
// largest member of, which the search for the smallest set takes in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "explorer.h"
#include "family.h"

namespace tarnwick::family {

using TWord = std::uint64_t;

// Every subset size divides the class modulus, for every size a family may have.
constexpr bool SizesDivideModulus() {
  for (int K = MinSize; K <= MaxSize; ++K) {
    for (int m = 1; m <= K; ++m) {
      if (ClassModulus({.Digits = 2, .Size = K}) % m != 0) return false;
    }
  }
  return true;
}
static_assert(SizesDivideModulus(), "a mean of m members is Base + (L / m) t only when m divides L");

inline constexpr int MaxBlockPrimes = 4;
inline constexpr std::size_t MaxBlocks = 4096;  // the largest block modulus, with room
// Rows a block keeps at the least. The tests' build asks for fewer, so that
// five digits split into as many blocks as seven do here.
#ifdef TARNWICK_BLOCK_ROWS
inline constexpr std::int32_t MinBlockRows = TARNWICK_BLOCK_ROWS;
#else
inline constexpr std::int32_t MinBlockRows = 1024;
#endif
// Words a row is read in at once, by the vector kernels; rows and blocks are
// whole groups of them.
inline constexpr std::size_t GroupWords = 4;
// Words past a table's row: G_(m-1) reads its rows of P_m shifted by up to a
// row of positions.
inline constexpr std::size_t TablePadWords = 8;
// The third member's open blocks are cached per pair of residues only up to
// this block modulus (Q * Q entries of Q blocks each).
inline constexpr std::int32_t MaxPairCacheQ = 35;
// Below a candidate per this many words of the blocks' rows, the depth-first
// count takes the rest of a set from a list of the candidates (see ListLevel).
inline constexpr std::size_t ListWordsPerMember = 1;
inline constexpr std::size_t PairWordsPerMember = 2;
// From this many candidates in a group on, a count of pairs against a row of
// sums reads that group's row rather than its candidates (see SumPairs).
inline constexpr std::uint32_t RowPairsFrom = 8;
// The block primes run up to 19: from this member on, a class's numbers are
// above all of them.
inline constexpr std::int64_t FirstBlockedMember = 23;

// A table none of whose rows is empty by a block prime: the prime divides its step.
inline constexpr std::uint8_t NoEmptyRow = 0xff;

// The row sigma < p of the numbers Base + Step (sigma + p u) that are multiples
// of p, or NoEmptyRow when p divides Step (every number is then Base mod p).
inline std::uint8_t EmptyRow(std::int64_t Base, std::int64_t Step, std::int32_t p) {
  if (Step % p == 0) return NoEmptyRow;
  std::int32_t Sigma = 0;
  while ((Base + Step * Sigma) % p != 0) ++Sigma;  // a remainder of either sign
  return std::uint8_t(Sigma);
}

// The residues mod p that a table's empty row Empty reaches shifted by Shift
// (0 <= Shift < 2 p), as bits: one, or none.
inline std::uint32_t EmptyAfter(std::uint8_t Empty, std::int32_t Shift, std::int32_t p) {
  if (Empty == NoEmptyRow) return 0;
  std::int32_t r = std::int32_t(Empty) - Shift;
  if (r < 0) r += p;
  if (r < 0) r += p;
  return std::uint32_t(1) << r;
}

// What every class of one family shares: the moduli and the block layout.
struct TLayout {
  int K = 0;
  std::int32_t L = 1;         // the class modulus
  std::int64_t Lo = 0, Hi = 0;  // the smallest and largest member
  bool Down = false;          // positions count down from each class's largest member
  std::int32_t Q = 1;  // the block modulus, the product of P
  int Primes = 0;      // how many of P are used
  std::array<std::int32_t, MaxBlockPrimes> P{};
  std::array<std::vector<std::uint16_t>, MaxBlockPrimes>
      Crt;  // [i][r]: the block's share, r mod P[i]
  std::array<std::vector<std::uint8_t>, MaxBlockPrimes> Mod;  // [i][t]: t mod P[i], for t < Q
  std::int32_t Positions = 0;  // x runs from 0 to Positions - 1 in every class
  std::size_t BlockWords = 0;  // words of one block's row of positions

  // Whether the third member's open blocks are cached per pair of residues.
  bool CachesPairs() const { return K > 3 && Q <= MaxPairCacheQ; }
};

// One residue class: its tables P_1 ... P_K, Q rows each.
struct TClassTables {
  std::int64_t Base = 0;
  std::array<std::size_t, MaxSize + 1> RowWords{};
  std::array<std::vector<TWord>, MaxSize + 1> Bits;
  // [m][i]: the row residue mod P[i] whose numbers are multiples of P[i], or
  // NoEmptyRow
  std::array<std::array<std::uint8_t, MaxBlockPrimes>, MaxSize + 1> Empty{};

  const TWord* Row(int m, std::int32_t Sigma) const {
    return Bits[std::size_t(m)].data() + std::size_t(Sigma) * RowWords[std::size_t(m)];
  }
};

// The count's unit of work: the sets whose smallest member sits at x = Rho + Q Y of a class.
struct TCountTask {
  std::uint32_t Run;  // which of the count's layouts (see CountFamily)
  std::uint32_t Class;
  std::int32_t Rho, Y;
  double Weight;  // its share of the work, as measured for tasks of its kind
};

// The layout of the sets of K members from Lo to Hi that agree mod L, their
// positions counted up from each class's smallest member or Down from its largest.
TLayout MakeLayout(int K, std::int32_t L, std::int64_t Lo, std::int64_t Hi, bool Down = false);

// The layout of Family's D-digit sets, or below a bound of those whose members
// are all FirstBlockedMember or more.
TLayout MakeLayout(const TFamily& f);

// Words of a row of G_m (and of P_m, less TablePadWords).
std::size_t RowWords(const TLayout& Lay, int m);

// The tables of the class whose first number is Base (its smallest, or its
// largest when Lay.Down).
TClassTables MakeTables(const TLayout& Lay, const TPrimeTable& IsPrime, std::int64_t Base);

// Base of the class of member n.
std::int64_t ClassBase(const TLayout& Lay, std::int64_t n);

// The position of member n in its class, and the member at position x.
inline std::int64_t PositionOf(const TLayout& Lay, std::int64_t Base, std::int64_t n) {
  return (Lay.Down ? Base - n : n - Base) / Lay.L;
}
inline std::int64_t MemberAt(const TLayout& Lay, std::int64_t Base, std::int64_t x) {
  return Lay.Down ? Base - Lay.L * x : Base + Lay.L * x;
}

}  // namespace tarnwick::family
