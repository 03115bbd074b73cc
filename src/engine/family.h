// What the explorer's search and its count share: the D-digit range, the
// prime table and the residue classes that members of one set share.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "explorer.h"

namespace tarnwick::family {

using TPrimeTable = std::vector<std::uint8_t>;  // [n] is 1 when n is prime

// The smallest and largest D-digit numbers that can be prime.
struct TDigitRange {
  std::int32_t Lo, Hi;
};
TDigitRange DigitRange(int Digits);

// The primes up to Limit; returns early, incomplete, once Stop is set.
TPrimeTable Sieve(std::int32_t Limit, const std::atomic<bool>* Stop = nullptr);

// The number modulo which all members of one set of Family agree.
std::int32_t ClassModulus(const TFamily& Family);

}  // namespace tarnwick::family
