// How much memory a run needs at its peak, worked out before it starts.
#include <algorithm>
#include <cmath>

#include "count_layout.h"
#include "explorer.h"
#include "family.h"

namespace tarnwick {
namespace {

using namespace family;

// What a worker thread takes of its own: the pages of its stack and heap it touches.
constexpr std::uint64_t WorkerBytes = 256 << 10;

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

// A listing is the count's tables and, per worker, the blocks of text it fills
// and those held for the writer (see TOrderedOutput) and its task's sets; and
// the second check's sieve, a bit per odd number.
std::uint64_t ListMemory(const TFamily& f, int Jobs) {
  const std::uint64_t Blocks = 6 * (WriteBlockBytes + 8192), TaskSets = 1 << 20;
  return CountMemory(f, Jobs) + std::uint64_t(std::max(Jobs, 1)) * (Blocks + TaskSets) +
         std::uint64_t(MemberRange(f).Hi) / 16 + 8;
}

}  // namespace

std::uint64_t MemoryNeeded(const TFamily& Family, bool Counting, int Jobs) {
  return Counting ? CountMemory(Family, Jobs) : ListMemory(Family, Jobs);
}

}  // namespace tarnwick
