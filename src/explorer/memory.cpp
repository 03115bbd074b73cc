// How much memory a run needs at its peak, worked out before it starts.
#include <algorithm>
#include <cmath>

#include "count_layout.h"
#include "explorer.h"
#include "family.h"
#include "list.h"

namespace tarnwick {
namespace {

using namespace family;

// What a worker thread takes of its own: the pages of its stack and heap it touches.
constexpr std::uint64_t WorkerBytes = 256 << 10;

// BuildGraph's tables: the prime table, a class's members (grown: up to twice their
// size), row starts and the upper half of its pair graph, and a task (with the
// runner's weight of it) and a place in order per prime; below a bound, the class of SpecialMember's neighbours too. Per
// worker, the blocks of text it fills and those held for the writer (WriteFamily).
std::uint64_t ListMemory(const TFamily& f, int Jobs) {
  const std::uint64_t Primes = PrimesOf(f);
  const bool OneClass = f.Digits < 2 && f.Below == 0;
  const std::uint64_t Classes = OneClass ? 1 : family::Classes(ClassModulus(f));
  const auto Graph = [](double n) {
    return std::uint64_t(n * (sizeof(std::int32_t) + sizeof(std::size_t)) + n * n / 16 + n / 8);
  };
  std::uint64_t Special = 0;
  if (f.Below != 0 && SpecialMember(f.Size) != 0) {
    // the primes of its class whose mean with it is prime: about 2 / ln(N / 2) of them
    // of a class of SpecialModulus, twice as dense in primes as any number
    const double InClass = double(Primes) / double(family::Classes(SpecialModulus(f)));
    Special = Graph(InClass * std::min(1.0, 4 / std::log(std::max(double(f.Below), 8.0) / 2)));
  }
  const std::uint64_t Blocks = 6 * (WriteBlockBytes + 8192);
  return std::uint64_t(MemberRange(f).Hi) + 1 + Classes * Graph(double(Primes) / double(Classes)) +
         Special + Primes * (sizeof(TListTask) + 3 * sizeof(std::uint32_t) + sizeof(double)) +
         std::uint64_t(std::max(Jobs, 1)) * (Blocks + WorkerBytes);
}

// A layout's class tables, and per worker its candidates, G tables and open-block caches.
struct TLayoutMemory {
  std::uint64_t Class = 0, Thread = 0;  // bytes
};
TLayoutMemory LayoutMemory(const TLayout& Lay) {
  std::uint64_t Tables = 0, Thread = std::uint64_t(Lay.K) * std::uint64_t(Lay.Q) * Lay.BlockWords;
  for (int m = 1; m <= Lay.K; ++m) {
    Tables += (RowWords(Lay, m) + TablePadWords) * std::uint64_t(Lay.Q);
    if (m < Lay.K) Thread += RowWords(Lay, m) * std::uint64_t(Lay.Q) + 2 * Lay.BlockWords + 16;
  }
  // the last pair's rows of sums: two rows' words for each of 2 Q sums
  Thread += 4 * std::uint64_t(Lay.Q) * Lay.BlockWords + std::uint64_t(Lay.Q) / 4 + 1;
  // the open-block caches: entries of Q blocks, a size, a stamp and the allowed residues
  const std::uint64_t Q = std::uint64_t(Lay.Q), Entry = Q * 2 + 8 + 4 * MaxBlockPrimes;
  Thread += (Q * Entry + (Lay.CachesPairs() ? Q * Q * Entry : 0) + 7) / 8;
  // the candidates as lists, a position (4 bytes) per word of a level's rows at
  // the most, with their groups and the groups' rows (64 bytes each), and the
  // rows' sizes (4 bytes per block and level)
  Thread += (std::uint64_t(Lay.K) * (Q * Lay.BlockWords * 4 + Q * 64) + MaxSize * MaxBlocks * 4) / 8;
  return {Tables * sizeof(TWord), Thread * sizeof(TWord)};
}

// The count's prime table, tasks (and the runner's weight of each) and the tables of its
// layouts (see CountRuns).
std::uint64_t CountMemory(const TFamily& f, int Jobs) {
  const auto [Lo, Hi] = MemberRange(f);
  const std::uint64_t Sieve = std::uint64_t(Hi) + 1;
  const std::uint64_t Tasks = PrimesOf(f) * (sizeof(TCountTask) + sizeof(double));
  if (f.Digits < 2 && f.Below == 0) return Sieve + Tasks;
  const std::uint64_t Workers = std::uint64_t(std::max(Jobs, 1));
  const TLayoutMemory Main = LayoutMemory(MakeLayout(f));
  std::uint64_t Bytes =
      Sieve + Tasks + Classes(ClassModulus(f)) * Main.Class + Workers * (Main.Thread + WorkerBytes);
  if (f.Below != 0) {
    // a class each for the primes below FirstBlockedMember, the largest that of SpecialMember
    const std::int32_t s = SpecialMember(f.Size);
    const TLayoutMemory Small =
        LayoutMemory(MakeLayout(f.Size, s ? SpecialModulus(f) : ClassModulus(f), Lo, Hi));
    Bytes += 7 * (Small.Class + Workers * Small.Thread);  // seven primes, 3 to 19
  }
  return Bytes;
}

}  // namespace

std::uint64_t MemoryNeeded(const TFamily& Family, bool Counting, int Jobs) {
  if (Family.Distinct) Counting = false;  // counted set by set, as listed
  return Counting ? CountMemory(Family, Jobs) : ListMemory(Family, Jobs);
}

}  // namespace tarnwick
