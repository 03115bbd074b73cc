// The count's depth-first counter on tables of random bits, against a brute
// force reading the same bits: whatever the tables hold, a set of positions
// counts when every m of its members sum to a bit set in table m. Random
// tables, unlike the primes, hold sets of five and six members in numbers and
// make the candidates as dense or as sparse as asked, so that every way the
// counter narrows them (whole rows, lists, blocks) is taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "count_layout.h"
#include "counter_api.h"
#include "explorer.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::family;

struct TCase {
  int K;
  std::int32_t Positions;
  std::array<double, MaxSize + 1> Density;  // [m]: of the bits of table m
};

// Random tables for Lay, with the rows that the block primes' residues mark
// empty cleared, as the primes' tables have them.
TClassTables RandomTables(const TLayout& Lay, const TCase& c, std::mt19937_64& Random) {
  TClassTables t;
  // The empty rows of a class of the family's members Base + L x, Base mod
  // each prime drawn: the row of the means of m that are multiples of it, or
  // none where the prime divides their step L / m (as 2, 3 and 5 do in most
  // tables), so that the tables' empty rows are those of some class.
  const std::int32_t L = ClassModulus({.Digits = 7, .Size = Lay.K});
  std::array<std::int32_t, MaxBlockPrimes> Base{};
  for (int i = 0; i < Lay.Primes; ++i) {
    Base[std::size_t(i)] = 1 + std::int32_t(Random() % std::uint64_t(Lay.P[std::size_t(i)] - 1));
  }
  for (int m = 1; m <= Lay.K; ++m) {
    const std::size_t Words = t.RowWords[std::size_t(m)] = RowWords(Lay, m) + TablePadWords;
    for (int i = 0; i < Lay.Primes; ++i) {
      t.Empty[std::size_t(m)][std::size_t(i)] = EmptyRow(Base[std::size_t(i)], L / m, Lay.P[std::size_t(i)]);
    }
    std::bernoulli_distribution Set(c.Density[std::size_t(m)]);
    std::vector<TWord>& Bits = t.Bits[std::size_t(m)];
    Bits.assign(Words * std::size_t(Lay.Q), 0);
    for (std::int32_t Sigma = 0; Sigma < Lay.Q; ++Sigma) {
      bool Empty = false;
      for (int i = 0; i < Lay.Primes; ++i) {
        Empty |= Sigma % Lay.P[std::size_t(i)] == t.Empty[std::size_t(m)][std::size_t(i)];
      }
      for (std::size_t u = 0; u < Words * 64 && !Empty; ++u) {
        // the members themselves only within the positions
        if (m == 1 && Sigma + std::int64_t(Lay.Q) * std::int64_t(u) >= Lay.Positions) break;
        if (Set(Random)) Bits[std::size_t(Sigma) * Words + u / 64] |= TWord(1) << (u % 64);
      }
    }
  }
  return t;
}

bool Bit(const TLayout& Lay, const TClassTables& t, int m, std::int64_t Sum) {
  const std::size_t u = std::size_t(Sum / Lay.Q);
  return t.Row(m, std::int32_t(Sum % Lay.Q))[u / 64] >> (u % 64) & 1;
}

// Sets of positions, padded with zeros: cheap to gather by the million.
using TSet = std::array<std::int32_t, MaxSize>;
using TSets = std::vector<TSet>;

// The sets of members (the positions whose bit of table 1 is set) that start
// with Members[i0], grown member by member in ascending order, appended to
// Sets (if given) in ascending order.
[[maybe_unused]] std::uint64_t BruteForce(const TLayout& Lay, const TClassTables& t,
                                          const std::vector<std::int64_t>& Members,
                                          std::size_t i0, TSets* Sets = nullptr) {
  std::vector<std::int64_t> Sums{0, Members[i0]};  // [mask of the members so far]
  std::vector<int> Sizes{0, 1};
  TSet Set{std::int32_t(Members[i0])};
  std::uint64_t n = 0;
  const auto Grow = [&](auto& Self, std::size_t From, std::size_t Chosen) -> void {
    if (Chosen == std::size_t(Lay.K)) {
      ++n;
      if (Sets) Sets->push_back(Set);
      return;
    }
    const std::size_t Bit0 = std::size_t(1) << Chosen;
    Sums.resize(2 * Bit0);
    Sizes.resize(2 * Bit0);
    for (std::size_t i = From; i < Members.size(); ++i) {
      const std::int64_t x = Members[i];
      bool Fits = true;
      for (std::size_t s = 0; s < Bit0 && Fits; ++s) {
        Sums[s | Bit0] = Sums[s] + x;
        Sizes[s | Bit0] = Sizes[s] + 1;
        Fits = Bit(Lay, t, Sizes[s | Bit0], Sums[s | Bit0]);
      }
      if (!Fits) continue;
      Set[Chosen] = std::int32_t(x);
      Self(Self, i + 1, Chosen + 1);
      Set[Chosen] = 0;
    }
  };
  Grow(Grow, i0 + 1, 1);
  return n;
}

// The rows the count skips as empty hold no prime, for the block primes of
// every size at seven digits, positions counted up and down (2, 3 and 5 divide
// the class modulus and split only some of the tables), and each block prime
// marks rows empty in some table.
TEST(Layout, SkipsOnlyRowsWithoutPrimes) {
  const TFamily Seven{7, 3};
  const auto [Lo, Hi] = MemberRange(Seven);
  const TPrimeTable IsPrime = Sieve(Hi);
  for (int K = MinSize; K <= MaxSize; ++K) {
    const std::int32_t L = ClassModulus({7, K});
    for (const bool Down : {false, true}) {
      SCOPED_TRACE(std::to_string(K) + " members" + (Down ? ", down" : ""));
      const TLayout Lay = MakeLayout(K, L, Lo, Hi, Down);
      ASSERT_GT(Lay.Primes, 0);
      // two classes: each prime's empty rows move with the class
      for (const std::int64_t n : {Lo + 1, Lo + 1 + 2 * std::int64_t(L / 4)}) {
        const TClassTables t = MakeTables(Lay, IsPrime, ClassBase(Lay, n));
        for (int i = 0; i < Lay.Primes; ++i) {
          const std::int32_t p = Lay.P[std::size_t(i)];
          bool Splits = false;
          for (int m = 1; m <= K; ++m) {
            const std::uint8_t Empty = t.Empty[std::size_t(m)][std::size_t(i)];
            if (Empty == NoEmptyRow) continue;
            Splits = true;
            for (std::int32_t Sigma = Empty; Sigma < Lay.Q; Sigma += p) {
              const TWord* Row = t.Row(m, Sigma);
              EXPECT_TRUE(std::all_of(Row, Row + t.RowWords[std::size_t(m)], [](TWord w) { return w == 0; }))
                  << "table " << m << ", row " << Sigma << " of " << p;
            }
          }
          EXPECT_TRUE(Splits) << p;
        }
      }
    }
  }
}

// Collects a listing's sets.
struct TCollect final : TSetSink {
  TSets Sets;
  void Found(std::span<const std::int32_t> Positions) override {
    TSet& Set = Sets.emplace_back();
    std::copy(Positions.begin(), Positions.end(), Set.begin());
  }
};

// The count, and the listing, which walks what the count adds up: every set
// once, members ascending, and nothing else (a first member's sets in any order).
TEST(Counter, CountsAndListsRandomTablesAsTheBruteForce) {
  // dense candidates (read as whole rows), sparse ones (as lists), and both
  // within one count as the members add up
  const TCase Cases[] = {
      {2, 3200, {0, 0.3, 0.5}},
      {3, 3200, {0, 0.3, 0.5, 0.5}},
      {3, 20000, {0, 0.02, 0.3, 0.5}},
      {4, 7200, {0, 0.1, 0.5, 0.6, 0.6}},
      {4, 20000, {0, 0.03, 0.4, 0.6, 0.6}},
      {5, 7200, {0, 0.08, 0.5, 0.8, 0.8, 0.8}},
      {5, 20000, {0, 0.02, 0.5, 0.9, 0.9, 0.9}},
      {6, 3200, {0, 0.14, 0.5, 0.9, 0.9, 0.9, 0.9}},
      {6, 6000, {0, 0.04, 0.6, 0.95, 0.95, 0.95, 0.95}},
      // more open blocks than a vector holds, and long rows whose few blocks
      // hold more candidates than one
      {3, 200000, {0, 0.01, 0.3, 0.5}},
      {4, 200000, {0, 0.008, 0.25, 0.5, 0.5}},
      {5, 12000, {0, 0.05, 0.5, 0.9, 0.9, 0.9}},
  };
  std::mt19937_64 Random(24);
  for (const TCase& c : Cases) {
    SCOPED_TRACE(std::to_string(c.K) + " members, " + std::to_string(c.Positions) + " positions");
    // modulus 1 and members from 23 on: every block prime that leaves the rows long enough
    const TLayout Lay = MakeLayout(c.K, 1, FirstBlockedMember, FirstBlockedMember + c.Positions - 2);
    ASSERT_EQ(Lay.Positions, c.Positions);
    ASSERT_GT(Lay.Primes, 0);
    const TClassTables t = RandomTables(Lay, c, Random);
    std::vector<std::int64_t> Members;
    for (std::int64_t x = 0; x < Lay.Positions; ++x) {
      if (Bit(Lay, t, 1, x)) Members.push_back(x);
    }
    const auto CountWith = [&](const std::string& Kernel) {
      const auto Counter = ChosenKernel(Kernel.c_str()).MakeCounter(Lay);
      std::uint64_t n = 0;
      for (const std::int64_t x : Members) {
        n += Counter->Run(t, std::int32_t(x % Lay.Q), std::int32_t(x / Lay.Q), nullptr);
      }
      return n;
    };
    const auto ListWith = [&](const std::string& Kernel) {
      const auto Counter = ChosenKernel(Kernel.c_str()).MakeCounter(Lay);
      TSets All;
      for (const std::int64_t x : Members) {
        TCollect One;
        const std::uint64_t n =
            Counter->List(t, std::int32_t(x % Lay.Q), std::int32_t(x / Lay.Q), nullptr, One);
        EXPECT_EQ(n, One.Sets.size());
        std::sort(One.Sets.begin(), One.Sets.end());
        All.insert(All.end(), One.Sets.begin(), One.Sets.end());
      }
      return All;
    };
#if defined(__SANITIZE_ADDRESS__)
    // The brute force takes minutes sanitized: there every kernel is held to
    // the plain one, which the default build holds to the brute force.
    const std::vector<std::string> Kernels = CountKernels();
    ASSERT_NE(std::find(Kernels.begin(), Kernels.end(), "plain"), Kernels.end());
    const std::uint64_t Want = CountWith("plain");
    const TSets WantSets = ListWith("plain");
#else
    std::uint64_t Want = 0;
    TSets WantSets;
    for (std::size_t i = 0; i < Members.size(); ++i) Want += BruteForce(Lay, t, Members, i, &WantSets);
#endif
    ASSERT_GT(Want, 0u);
    for (const std::string& Kernel : CountKernels()) {
      EXPECT_EQ(CountWith(Kernel), Want) << Kernel;
      EXPECT_EQ(ListWith(Kernel), WantSets) << Kernel;
    }
  }
}

}  // namespace
