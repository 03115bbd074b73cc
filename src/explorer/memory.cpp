// How much memory a run needs at its peak, worked out before it starts.
#include <algorithm>

#include "count_layout.h"
#include "explorer.h"
#include "family.h"
#include "list.h"

namespace tarnwick {
namespace {

using namespace family;

// BuildGraph's tables: the prime table, a class's members, row starts and the
// upper half of its pair graph, and a task and a place in order per prime.
std::uint64_t ListMemory(const TFamily& f) {
  const std::uint64_t Primes = PrimesOfDigits(f.Digits);
  const std::uint64_t Classes = f.Digits < 2 ? 1 : family::Classes(ClassModulus(f));
  const std::uint64_t n = (Primes + Classes - 1) / Classes;  // they share the primes evenly
  const std::uint64_t Class = n * (sizeof(std::int32_t) + sizeof(std::size_t)) + n * n / 16 + n / 8;
  return std::uint64_t(DigitRange(f.Digits).Hi) + 1 + Classes * Class +
         Primes * (sizeof(TListTask) + 2 * sizeof(std::uint32_t));
}

// The count's prime table, tasks and class tables, and per worker its
// candidates, its G tables and its open-block caches.
std::uint64_t CountMemory(const TFamily& f, int Jobs) {
  const std::uint64_t Sieve = std::uint64_t(DigitRange(f.Digits).Hi) + 1;
  const std::uint64_t Tasks = PrimesOfDigits(f.Digits) * sizeof(TCountTask);
  if (f.Digits < 2) return Sieve + Tasks;
  const TLayout Lay = MakeLayout(f);
  std::uint64_t Tables = 0, Thread = std::uint64_t(Lay.K) * std::uint64_t(Lay.Q) * Lay.BlockWords;
  for (int m = 1; m <= f.Size; ++m) {
    Tables += (RowWords(Lay, m) + TablePadWords) * std::uint64_t(Lay.Q);
    if (m < f.Size) Thread += RowWords(Lay, m) * std::uint64_t(Lay.Q);
  }
  // the open-block caches: entries of Q blocks, a size, a stamp and the allowed residues
  const std::uint64_t Q = std::uint64_t(Lay.Q), Entry = Q * 2 + 8 + 4 * MaxBlockPrimes;
  Thread += (Q * Entry + (Lay.CachesPairs() ? Q * Q * Entry : 0) + 7) / 8;
  const std::uint64_t Words = Classes(Lay.L) * Tables + std::uint64_t(std::max(Jobs, 1)) * Thread;
  return Sieve + Tasks + Words * sizeof(TWord);
}

}  // namespace

std::uint64_t MemoryNeeded(const TFamily& Family, bool Counting, int Jobs) {
  return Counting ? CountMemory(Family, Jobs) : ListMemory(Family);
}

}  // namespace tarnwick
