/*
 * Works out the range a family's members lie in, sieves primes up to a limit, and counts or bounds
 * primes and coprime residues, with no shared state.
 */
#include "family.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarnwick::family {

TRange DigitRange(int Digits) {
  std::int64_t p = 1;
  for (int d = 1; d < Digits; ++d) p *= 10;
  return {Digits == 1 ? 2 : p, p * 10 - 1};
}

TRange MemberRange(const TFamily& f) {
  if (f.Below == 0) return DigitRange(f.Digits);
  // Starts at 3 because 2 plus an odd prime is odd, so that pair's mean is never whole.
  return {3, std::int64_t(f.Below) - 1};
}

TPrimeTable Sieve(std::int64_t Limit, const std::atomic<bool>* Stop) {
  Limit = std::max<std::int64_t>(Limit, 1);
  TPrimeTable IsPrime(std::size_t(Limit) + 1, 1);
  IsPrime[0] = 0;
  if (Limit >= 1) IsPrime[1] = 0;
  for (std::int64_t p = 2; p * p <= Limit; ++p) {
    if (!IsPrime[std::size_t(p)]) continue;
    // Stopping here leaves composites still marked as prime, so a stopped table must not be used.
    if (Stopped(Stop)) break;
    for (std::int64_t m = p * p; m <= Limit; m += p) IsPrime[std::size_t(m)] = 0;
  }
  return IsPrime;
}

std::uint64_t PrimesOfDigits(int Digits) {
  // pi(10^d), d = 0 ... 8
  static constexpr std::uint64_t Below[] = {0, 4, 25, 168, 1229, 9592, 78498, 664579, 5761455};
  return Below[Digits] - Below[Digits - 1];
}

std::uint64_t PrimesOf(const TFamily& f) {
  if (f.Below == 0) return PrimesOfDigits(f.Digits);
  // pi(x) < x / ln x (1 + 1.2762 / ln x) for x > 1 (Dusart)
  const double x = double(std::max<std::uint64_t>(f.Below, 3)), l = std::log(x);
  // An upper bound, not the exact count; the 1 makes up for truncation.
  return std::uint64_t(x / l * (1 + 1.2762 / l)) + 1;
}

// Euler's totient of L: for L = 6 only 1 and 5 count, giving 2.
std::uint64_t Classes(std::int32_t L) {
  std::uint64_t n = 0;
  for (std::int32_t r = 1; r <= L; ++r) n += std::gcd(r, L) == 1;
  return n;
}

}  // namespace tarnwick::family
