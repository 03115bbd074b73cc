// The facts about the family that listing and counting build on: the D-digit
// range, the prime table, the mean test and the residue classes that members
// of one set share.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

#include "explorer.h"

namespace tarnwick::family {

using TPrimeTable = std::vector<std::uint8_t>;  // [n] is 1 when n is prime

// True once Stop (if given) is set.
inline bool Stopped(const std::atomic<bool>* Stop) {
  return Stop && Stop->load();
}

// The smallest and largest numbers a member may be.
struct TRange {
  std::int64_t Lo, Hi;
};
// The D-digit numbers that can be prime.
TRange DigitRange(int Digits);
// The members of Family: the D-digit numbers, or every odd number below Below.
TRange MemberRange(const TFamily& f);

// The primes up to Limit; returns early, incomplete, once Stop is set.
TPrimeTable Sieve(std::int64_t Limit, const std::atomic<bool>* Stop = nullptr);

// Sum / Count is whole and prime. A case per count lets the compiler divide by
// a constant, which the innermost loop of the listing depends on.
template <class TSum>
inline bool MeanIsPrime(const TPrimeTable& IsPrime, TSum Sum, int Count) {
  const auto Check = [&](TSum d) { return Sum % d == 0 && IsPrime[std::size_t(Sum / d)]; };
  switch (Count) {
    case 2:
      return Check(2);
    case 3:
      return Check(3);
    case 4:
      return Check(4);
    case 5:
      return Check(5);
    case 6:
      return Check(6);
  }
  return Check(TSum(Count));
}

// The number modulo which all members of one set of Family agree (all sets
// but those holding SpecialMember), so that listing and counting only ever
// combine primes of one residue class. No set holds 2: its mean with an odd
// prime is not whole. So members are odd primes, and every mean of two or more
// is odd and above 3.
// - for every m < K, two members x and y share an m-subset's other m - 1
//   members, and both sums are multiples of m, so x = y mod m;
// - a pair's mean is an odd prime, so x + y = 2 mod 4, which for odd x and y
//   means x = y mod 4;
// - for a prime p of 3, 5 and 7 and K >= p - 1: p - 1 or more members above p
//   all agree mod p. Take p - 1 of them, a1 ... a(p-1). Neither they nor their
//   means are p (all are above p), so none is a multiple of p, and as a sum of
//   2 ... p - 1 of them is its mean times a number prime to p, no sum of 1 ...
//   p - 1 of them is one. Their running sums a1, a1 + a2, ... are then p - 1
//   residues that are non-zero (sums of members) and differ from each other
//   (a difference is a sum of members), so they are all p - 1 non-zero
//   residues. Swapping a1 and a2 changes only the first running sum, which must
//   still be the one residue the others miss: a2 = a1. Any two of them can be
//   put first, so all of them agree mod p.
// D-digit members (D >= 2) are all above 7, so all members agree mod p. Among
// the primes below a bound only p and the smaller odd primes are not above p,
// and they are members of few sets:
// - p = 3: for K = 2 the set {3, x} may be one (3 is SpecialMember). For K = 3,
//   3 is no member: the other two agree mod 3, both non-zero, so the sum of all
//   three is not a multiple of 3. For K >= 4, every member agrees with 3 mod 3
//   (the first fact, m = 3), so 3 is no member.
// - p = 5 (K >= 4, so 3 is no member): for K = 4, 5 may be one (SpecialMember).
//   For K = 5, if 5 were one, the four others would agree mod 5 in a non-zero
//   residue r, and the sum of all five, 4 r mod 5, would not be a multiple of 5.
//   For K = 6, every member agrees with 5 mod 5 (m = 5): 5 is no member.
// - p = 7 (K = 6, so 3 and 5 are no members): 7 may be one (SpecialMember).
// So every set agrees modulo L, but a set holding SpecialMember agrees only
// by the first two facts: modulo L / p (SpecialModulus).
constexpr std::int32_t ClassModulus(const TFamily& f) {
  std::int32_t L = 1;
  for (int m = 2; m < f.Size; ++m) L = std::lcm(L, m);
  if (f.Digits >= 2 || f.Below != 0) {
    L = std::lcm(L, 4);
    for (const std::int32_t p : {3, 5, 7}) {
      if (f.Size >= p - 1) L = std::lcm(L, p);
    }
  }
  return L;
}

// The one prime not above the modulus's primes 3, 5 and 7 that a set of K
// primes below a bound may hold: p = K + 1 for K = 2, 4 and 6 (see
// ClassModulus), 0 for K = 3 and 5. It is the smallest member of any set it is
// in (the smaller odd primes are none).
constexpr std::int32_t SpecialMember(int K) {
  return K == 2 || K == 4 || K == 6 ? K + 1 : 0;
}

// The modulus the members of a set holding SpecialMember agree modulo.
constexpr std::int32_t SpecialModulus(const TFamily& f) {
  return ClassModulus(f) / SpecialMember(f.Size);
}

// Whether the 2^K - 1 means of Set (each member its own), all whole, differ.
template <class TMember>
bool MeansDiffer(std::span<const TMember> Set) {
  std::array<std::int64_t, std::size_t(1) << MaxSize> Means;
  const std::size_t n = std::size_t(1) << Set.size();
  for (std::size_t Mask = 1; Mask < n; ++Mask) {
    std::int64_t Sum = 0;
    for (std::size_t i = 0; i < Set.size(); ++i) {
      if (Mask >> i & 1) Sum += std::int64_t(Set[i]);
    }
    Means[Mask - 1] = Sum / std::popcount(Mask);
  }
  const auto End = Means.begin() + std::ptrdiff_t(n - 1);
  std::sort(Means.begin(), End);
  return std::adjacent_find(Means.begin(), End) == End;
}

// The number of D-digit primes.
std::uint64_t PrimesOfDigits(int Digits);

// The number of members of Family, or a little more (below a bound, an upper
// estimate).
std::uint64_t PrimesOf(const TFamily& f);

// The number of residue classes mod L that primes of two or more digits take.
std::uint64_t Classes(std::int32_t L);

}  // namespace tarnwick::family
