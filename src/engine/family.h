// What the explorer's search and its count share: the D-digit range, the
// prime table and the residue classes that members of one set share.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "explorer.h"

namespace tarnwick::family {

using TPrimeTable = std::vector<std::uint8_t>;  // [n] is 1 when n is prime

// True once Stop (if given) is set.
inline bool Stopped(const std::atomic<bool>* Stop) {
  return Stop && Stop->load();
}

// Runs Body(i) for i in [0, n) on Jobs threads, this one among them.
template <class F>
void ParallelFor(std::size_t n, int Jobs, F&& Body) {
  std::atomic<std::size_t> Next{0};
  const auto Work = [&] {
    for (std::size_t i; (i = Next.fetch_add(1)) < n;) Body(i);
  };
  std::vector<std::jthread> Pool;
  for (int t = 1; t < Jobs; ++t) Pool.emplace_back(Work);
  Work();
}

// The smallest and largest D-digit numbers that can be prime.
struct TDigitRange {
  std::int32_t Lo, Hi;
};
TDigitRange DigitRange(int Digits);

// The primes up to Limit; returns early, incomplete, once Stop is set.
TPrimeTable Sieve(std::int32_t Limit, const std::atomic<bool>* Stop = nullptr);

// The number modulo which all members of one set of Family agree.
std::int32_t ClassModulus(const TFamily& Family);

// The number of D-digit primes.
std::uint64_t PrimesOfDigits(int Digits);

// The number of residue classes mod L that primes of two or more digits take.
std::uint64_t Classes(std::int32_t L);

// Bytes the count of Family needs with Jobs workers (MemoryNeeded, counting).
std::uint64_t CountMemory(const TFamily& Family, int Jobs);

}  // namespace tarnwick::family
