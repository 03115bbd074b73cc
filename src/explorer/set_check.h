// The second check of every set the explorer prints, by a method of its own:
// its members and means looked up in a sieve that no search reads, built
// another way (odd numbers only, a bit each), so that a fault in the search's
// tables, its kernels or their bookkeeping cannot pass both.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "explorer.h"

namespace tarnwick::family {

class TSetCheck {
 public:
  // A sieve up to the family's largest member (every mean is below it).
  TSetCheck(const TFamily& f, const std::atomic<bool>* Stop = nullptr);

  // Whether Set is one of the family's sets: its size, its members ascending
  // and in range, each prime, and the mean of every two or more whole and
  // prime (and, for Distinct, the 2^K - 1 means all different).
  template <class TMember>
  bool Holds(std::span<const TMember> Set) const;

  // The bug report of a set that fails.
  template <class TMember>
  std::string Report(std::span<const TMember> Set) const;

 private:
  bool IsPrime(std::uint64_t n) const;

  TFamily f_;
  std::int64_t Lo_, Hi_;
  std::vector<std::uint64_t> Composite_;  // bit i: 2 i + 1 is not prime
};

}  // namespace tarnwick::family
