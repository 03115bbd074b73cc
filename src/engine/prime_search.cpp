#include "prime_search.h"

#include <cstddef>
#include <limits>

#include "report.h"

namespace tarnwick {
namespace {

// d divides n, tested as the integer division does it.
bool Divides(std::int32_t d, std::int32_t n) {
  return n == (n / d) * d;
}

}  // namespace

void TPrimeSearch::MakePrimeTable() {
  // Sized for every candidate, then trimmed to what was found.
  Primes.assign(90, 0);
  std::size_t Count = 0;
  for (std::int32_t n = 11; n <= 99; ++n) {
    bool IsPrime = true;
    for (std::int32_t d : SmallPrimes) {
      if (Divides(d, n)) {
        IsPrime = false;
        break;
      }
    }
    for (std::size_t i = 0; IsPrime && i < Count; ++i) {
      if (Divides(Primes[i], n)) IsPrime = false;
    }
    if (IsPrime) Primes[Count++] = n;
  }
  Primes.resize(Count);
}

bool TPrimeSearch::MeanIsPrime(std::int32_t Sum, std::int32_t Count) const {
  // The two divisions that have no int32 result; neither quotient is in the table.
  if (Count == 0 || (Count == -1 && Sum == std::numeric_limits<std::int32_t>::min())) return false;
  const std::int32_t q = Sum / Count;
  if (q * Count != Sum) return false;
  // The table is ascending: the first entry not below q decides.
  for (std::int32_t p : Primes) {
    if (p == q) return true;
    if (p > q) return false;
  }
  return false;
}

void TPrimeSearch::SearchTriples(const TAddLine& Add) {
  MakePrimeTable();
  const std::size_t L = Primes.size();
  for (std::size_t i = 0; i + 2 < L; ++i) {
    const std::int32_t a = Primes[i];
    for (std::size_t j = i + 1; j + 1 < L; ++j) {
      const std::int32_t b = Primes[j];
      for (std::size_t k = j + 1; k < L; ++k) {
        const std::int32_t c = Primes[k];
        if (!MeanIsPrime(a + b, 2) || !MeanIsPrime(b + c, 2) || !MeanIsPrime(a + c, 2) ||
            !MeanIsPrime(a + b + c, 3)) {
          continue;
        }
        // The shared report, handed on a line at a time.
        std::string Report;
        FormatSetReport(std::array{a, b, c}, Report);
        for (std::size_t From = 0, End; (End = Report.find('\n', From)) != std::string::npos;
             From = End + 1) {
          Add(Report.substr(From, End - From));
        }
      }
    }
  }
}

}  // namespace tarnwick
