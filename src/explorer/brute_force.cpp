// Every set of Size primes tried in turn. The count checks itself against it;
// it also counts and lists the one-digit families, which have no classes.
#include "brute_force.h"

#include <bit>
#include <numeric>
#include <vector>

#include "family.h"

namespace tarnwick::family {

void ForEverySet(const TFamily& Family,
                 const std::function<void(std::span<const std::int64_t>)>& Found) {
  const auto [Lo, Hi] = MemberRange(Family);
  const TPrimeTable IsPrime = Sieve(Hi);
  std::vector<std::int64_t> Primes;
  for (std::int64_t p = Lo; p <= Hi; ++p) {
    if (IsPrime[std::size_t(p)]) Primes.push_back(p);
  }
  const std::size_t K = std::size_t(Family.Size);
  std::vector<std::size_t> At(K);
  std::iota(At.begin(), At.end(), std::size_t(0));
  if (Primes.size() < K) return;
  std::vector<std::int64_t> Set(K);
  for (;;) {
    bool Fits = true;
    for (std::size_t Mask = 1; Fits && Mask < (std::size_t(1) << K); ++Mask) {
      if (std::popcount(Mask) < 2) continue;
      std::int64_t Sum = 0;
      for (std::size_t i = 0; i < K; ++i) {
        if (Mask >> i & 1) Sum += Primes[At[i]];
      }
      Fits = MeanIsPrime(IsPrime, std::uint64_t(Sum), std::popcount(Mask));
    }
    for (std::size_t i = 0; i < K; ++i) Set[i] = Primes[At[i]];
    if (Fits && Family.Distinct) Fits = MeansDiffer(std::span<const std::int64_t>(Set));
    if (Fits) Found(Set);
    // the next K-set of indices in lexicographic order
    std::size_t i = K;
    while (i > 0 && At[i - 1] == Primes.size() - K + i - 1) --i;
    if (i == 0) return;
    ++At[i - 1];
    for (std::size_t j = i; j < K; ++j) At[j] = At[j - 1] + 1;
  }
}

std::uint64_t CountEverySet(const TFamily& Family) {
  std::uint64_t Count = 0;
  ForEverySet(Family, [&](std::span<const std::int64_t>) { ++Count; });
  return Count;
}

}  // namespace tarnwick::family
