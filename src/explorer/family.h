// The facts about the family that listing and counting build on: the D-digit
// range, the prime table, the mean test and the residue classes that members
// of one set share.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "explorer.h"

namespace tarnwick::family {

using TPrimeTable = std::vector<std::uint8_t>;  // [n] is 1 when n is prime

// True once Stop (if given) is set.
inline bool Stopped(const std::atomic<bool>* Stop) {
  return Stop && Stop->load();
}

// The smallest and largest D-digit numbers that can be prime.
struct TDigitRange {
  std::int32_t Lo, Hi;
};
TDigitRange DigitRange(int Digits);

// The primes up to Limit; returns early, incomplete, once Stop is set.
TPrimeTable Sieve(std::int32_t Limit, const std::atomic<bool>* Stop = nullptr);

// Sum / Count is whole and prime. A case per count lets the compiler divide by
// a constant, which the innermost loop of the listing depends on.
inline bool MeanIsPrime(const TPrimeTable& IsPrime, std::uint32_t Sum, int Count) {
  const auto Check = [&](std::uint32_t d) { return Sum % d == 0 && IsPrime[Sum / d]; };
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
  return Check(std::uint32_t(Count));
}

// The number modulo which all members of one set of Family agree, so that
// listing and counting only ever combine primes of one residue class:
// - for every m < K, two members x and y share an m-subset's other m - 1
//   members, and both sums are multiples of m, so x = y mod m;
// - with two or more digits a pair's mean is an odd prime, so x + y = 2 mod 4,
//   which for odd x and y means x = y mod 4;
// - with two or more digits, for a prime p of 3, 5 and 7 and K >= p - 1, all
//   members agree mod p. No member and no mean is p itself (all are above 10),
//   so none is a multiple of p, and as 2 ... p - 1 members have a mean that is
//   not a multiple of p, no sum of 1 ... p - 1 members is one. Take any p - 1
//   members a1 ... a(p-1): their running sums a1, a1 + a2, ... are p - 1
//   residues that are non-zero (sums of members) and differ from each other
//   (a difference is a sum of members), so they are all p - 1 non-zero
//   residues. Swapping a1 and a2 changes only the first running sum, which must
//   still be the one residue the others miss: a2 = a1. Any two members can be
//   put first, so all of them agree mod p.
constexpr std::int32_t ClassModulus(const TFamily& f) {
  std::int32_t L = 1;
  for (int m = 2; m < f.Size; ++m) L = std::lcm(L, m);
  if (f.Digits >= 2) {
    L = std::lcm(L, 4);
    for (const std::int32_t p : {3, 5, 7}) {
      if (f.Size >= p - 1) L = std::lcm(L, p);
    }
  }
  return L;
}


// The number of D-digit primes.
std::uint64_t PrimesOfDigits(int Digits);

// The number of residue classes mod L that primes of two or more digits take.
std::uint64_t Classes(std::int32_t L);

}  // namespace tarnwick::family
