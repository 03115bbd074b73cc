#include "family.h"

#include <numeric>

namespace tarnwick::family {

TDigitRange DigitRange(int Digits) {
  std::int32_t p = 1;
  for (int d = 1; d < Digits; ++d) p *= 10;
  return {Digits == 1 ? 2 : p, p * 10 - 1};
}

TPrimeTable Sieve(std::int32_t Limit, const std::atomic<bool>* Stop) {
  TPrimeTable IsPrime(std::size_t(Limit) + 1, 1);
  IsPrime[0] = 0;
  if (Limit >= 1) IsPrime[1] = 0;
  for (std::int64_t p = 2; p * p <= Limit; ++p) {
    if (!IsPrime[std::size_t(p)]) continue;
    if (Stopped(Stop)) break;
    for (std::int64_t m = p * p; m <= Limit; m += p) IsPrime[std::size_t(m)] = 0;
  }
  return IsPrime;
}

// Members of one set must agree modulo this number, so the search only ever
// combines primes of the same residue class:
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
std::int32_t ClassModulus(const TFamily& f) {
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

std::uint64_t PrimesOfDigits(int Digits) {
  // pi(10^d), d = 0 ... 8
  static constexpr std::uint64_t Below[] = {0, 4, 25, 168, 1229, 9592, 78498, 664579, 5761455};
  return Below[Digits] - Below[Digits - 1];
}

std::uint64_t Classes(std::int32_t L) {
  std::uint64_t n = 0;
  for (std::int32_t r = 1; r <= L; ++r) n += std::gcd(r, L) == 1;
  return n;
}

}  // namespace tarnwick::family
