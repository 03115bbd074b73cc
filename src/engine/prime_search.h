// The search behind the window's "Search" button: three different two-digit
// primes whose pairwise means and whose mean of all three are prime.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

// The first stage of the trial division in MakePrimeTable.
inline constexpr std::array<std::int32_t, 4> SmallPrimes{2, 3, 5, 7};

// Receives the report one line at a time, in order; the search's only output.
using TAddLine = std::function<void(const std::string& Line)>;

// The search's state and routines. The window inherits them privately, so
// the window and the tests run this one copy.
class TPrimeSearch {
 public:
  // The two-digit primes in ascending order; empty until MakePrimeTable runs.
  std::vector<std::int32_t> Primes;

  // Replaces Primes with the 21 primes from 11 to 97.
  void MakePrimeTable();

  // True when Sum / Count is a whole number that is an entry of Primes, for
  // any signs (-58 over -2 is 29). A Count of 0 is false, not a division by
  // zero, and so is the lowest Sum over -1, which has no int32 quotient.
  bool MeanIsPrime(std::int32_t Sum, std::int32_t Count) const;

  // Rebuilds the table and appends a six-line report through Add for every
  // set of three entries whose four means are prime.
  void SearchTriples(const TAddLine& Add);
};

}  // namespace tarnwick
