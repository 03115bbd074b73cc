// The family below a bound (primes of any size), with distinct means, and its
// smallest set, against a brute force that knows none of the explorer's facts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "count_runs.h"
#include "explorer.h"

namespace {

using namespace tarnwick;
using TSets = std::vector<std::vector<std::int64_t>>;

// Every prime from Lo to Hi, 2 too, and every set of K of them checked
// directly: each subset of two or more must have a whole, prime mean (and with
// Distinct, the 2^K - 1 means, members included, must differ). Sets grow
// member by member in ascending order, and a set whose members so far already
// fail is not grown further (every set holding it fails too): the sets come
// out in ascending lexicographic order.
class TBruteForce {
 public:
  TBruteForce(std::int64_t Lo, std::int64_t Hi) : IsPrime_(std::size_t(Hi) + 1, true) {
    IsPrime_[0] = IsPrime_[1] = false;
    for (std::int64_t p = 2; p * p <= Hi; ++p) {
      for (std::int64_t m = p * p; IsPrime_[std::size_t(p)] && m <= Hi; m += p) {
        IsPrime_[std::size_t(m)] = false;
      }
    }
    for (std::int64_t n = Lo; n <= Hi; ++n) {
      if (IsPrime_[std::size_t(n)]) Primes_.push_back(n);
    }
  }

  TSets Sets(int K, bool Distinct = false) const {
    TSets Out;
    std::vector<std::int64_t> Set;
    Grow(std::size_t(K), Distinct, Primes_, 0, Set, Out);
    return Out;
  }

  // Only the sets whose smallest member is Lo, a prime: their other members are the
  // primes whose mean with it is prime.
  TSets SetsOfTheFirst(int K) const {
    std::vector<std::int64_t> Pool;
    for (const std::int64_t p : Primes_) {
      if (p > Primes_[0] && MeansArePrime({Primes_[0], p})) Pool.push_back(p);
    }
    TSets Out;
    std::vector<std::int64_t> Set{Primes_[0]};
    GrowPaired(std::size_t(K), Pool, Set, Out);
    return Out;
  }

 private:
  bool Prime(std::int64_t n) const { return n >= 0 && IsPrime_[std::size_t(n)]; }

  // The largest subsets first: they fail most.
  bool MeansArePrime(const std::vector<std::int64_t>& Set) const {
    for (std::size_t Mask = (std::size_t(1) << Set.size()) - 1; Mask > 0; --Mask) {
      std::int64_t Sum = 0, Count = 0;
      for (std::size_t i = 0; i < Set.size(); ++i) {
        if (Mask >> i & 1) Sum += Set[i], ++Count;
      }
      if (Count >= 2 && (Sum % Count != 0 || !Prime(Sum / Count))) return false;
    }
    return true;
  }

  static bool MeansDiffer(const std::vector<std::int64_t>& Set) {
    std::set<std::int64_t> Means;
    const std::size_t n = std::size_t(1) << Set.size();
    for (std::size_t Mask = 1; Mask < n; ++Mask) {
      std::int64_t Sum = 0, Count = 0;
      for (std::size_t i = 0; i < Set.size(); ++i) {
        if (Mask >> i & 1) Sum += Set[i], ++Count;
      }
      Means.insert(Sum / Count);
    }
    return Means.size() == n - 1;
  }

  // Sets grow by members of Pool from its From-th on.
  void Grow(std::size_t K, bool Distinct, const std::vector<std::int64_t>& Pool, std::size_t From,
            std::vector<std::int64_t>& Set, TSets& Out) const {
    if (Set.size() == K) {
      if (!Distinct || MeansDiffer(Set)) Out.push_back(Set);
      return;
    }
    for (std::size_t i = From; i < Pool.size(); ++i) {
      Set.push_back(Pool[i]);
      if (MeansArePrime(Set)) Grow(K, Distinct, Pool, i + 1, Set, Out);
      Set.pop_back();
    }
  }

  // The same where Pool is only of primes whose means with every member of Set are prime:
  // a member's pool is narrowed to them for the next.
  void GrowPaired(std::size_t K, const std::vector<std::int64_t>& Pool,
                  std::vector<std::int64_t>& Set, TSets& Out) const {
    if (Set.size() == K) return Out.push_back(Set);
    for (std::size_t i = 0; i < Pool.size(); ++i) {
      Set.push_back(Pool[i]);
      if (MeansArePrime(Set)) {
        std::vector<std::int64_t> Next;
        for (std::size_t j = i + 1; j < Pool.size(); ++j) {
          const std::int64_t Sum = Pool[i] + Pool[j];
          if (Sum % 2 == 0 && Prime(Sum / 2)) Next.push_back(Pool[j]);
        }
        GrowPaired(K, Next, Set, Out);
      }
      Set.pop_back();
    }
  }

  std::vector<bool> IsPrime_;
  std::vector<std::int64_t> Primes_;
};

TSets Listed(const TFamily& f, int Jobs) {
  TSets Out;
  EXPECT_TRUE(ExploreFamily(f, {.Jobs = Jobs}, [&Out](std::span<const std::int32_t> Set) {
    Out.emplace_back(Set.begin(), Set.end());
  }));
  return Out;
}

// The brute force's smallest set: the least largest member, then the first.
std::vector<std::int64_t> Smallest(TSets Sets) {
  if (Sets.empty()) return {};
  return *std::min_element(Sets.begin(), Sets.end(), [](const auto& a, const auto& b) {
    return a.back() != b.back() ? a.back() < b.back() : a < b;
  });
}

bool Holds(const TSets& Sets, std::int64_t Member) {
  return std::any_of(Sets.begin(), Sets.end(), [&](const auto& s) {
    return std::find(s.begin(), s.end(), Member) != s.end();
  });
}

struct TCase {
  std::uint64_t Below;
  int K;
};

std::string Name(const TCase& c, bool Distinct = false) {
  return std::to_string(c.K) + " members below " + std::to_string(c.Below) +
         (Distinct ? ", distinct" : "");
}

// Listed in order, counted by every kernel this processor runs, and the
// smallest set, as the brute force finds them. 1200 holds the sets with 3
// ({3, 7}), 5 ({5, 17, 29}, {5, 509, 1013, 1109}) and 7 as members; two
// members below 50000 split the classes into blocks by 5 (and the sets from 7
// on by 5 too), and the tests' small blocks split the others.
TEST(BelowABound, ListsCountsAndFindsTheSmallestAsTheBruteForce) {
  const TCase Cases[] = {{3, 2},    {8, 2},     {1200, 2},  {1200, 3},  {1200, 4},
                         {1200, 5}, {1200, 6},  {1109, 4},  {50000, 2}, {10000, 3}};
  for (const TCase& c : Cases) {
    SCOPED_TRACE(Name(c));
    const TSets Want = TBruteForce(2, std::int64_t(c.Below) - 1).Sets(c.K);
    const TFamily f{.Size = c.K, .Below = c.Below};
    EXPECT_EQ(Listed(f, 3), Want);
    for (const std::string& Kernel : CountKernels()) {
      EXPECT_EQ(CountFamily(f, {.Jobs = 2, .Kernel = Kernel.c_str()}), Want.size()) << Kernel;
    }
    EXPECT_EQ(SmallestSet(f, {.Jobs = 3}), Smallest(Want));
    EXPECT_FALSE(Holds(Want, 2));
  }
  // the reference itself holds the small members' sets
  const TBruteForce Below1200(2, 1199);
  EXPECT_TRUE(Holds(Below1200.Sets(2), 3));
  EXPECT_TRUE(Holds(Below1200.Sets(3), 5) && Holds(Below1200.Sets(3), 7));
  EXPECT_TRUE(Holds(Below1200.Sets(4), 5));
}

// Every average a different prime: counted, listed and the smallest set, below
// a bound and among D-digit primes.
TEST(DistinctMeans, ListsCountsAndFindsTheSmallestAsTheBruteForce) {
  struct TDistinctCase {
    TFamily Family;
    std::int64_t Lo, Hi;
  };
  const TDistinctCase Cases[] = {
      {{.Size = 3, .Below = 3000, .Distinct = true}, 2, 2999},
      {{.Size = 4, .Below = 3000, .Distinct = true}, 2, 2999},
      {{.Digits = 3, .Size = 3, .Distinct = true}, 100, 999},
      {{.Digits = 4, .Size = 4, .Distinct = true}, 1000, 9999},
  };
  for (const TDistinctCase& c : Cases) {
    SCOPED_TRACE(std::to_string(c.Family.Size) + " members from " + std::to_string(c.Lo) +
                 " to " + std::to_string(c.Hi));
    const TBruteForce Reference(c.Lo, c.Hi);
    const TSets Want = Reference.Sets(c.Family.Size, true);
    ASSERT_FALSE(Want.empty());
    EXPECT_LT(Want.size(), Reference.Sets(c.Family.Size).size());
    EXPECT_EQ(Listed(c.Family, 3), Want);
    EXPECT_EQ(CountFamily(c.Family, {.Jobs = 2}), Want.size());
    EXPECT_EQ(SmallestSet(c.Family, {.Jobs = 3}), Smallest(Want));
  }
}

// The table's rows, over every prime, the bound grown as needed.
TEST(SmallestSetAnywhere, FindsTheKnownRows) {
  const std::vector<std::int64_t> Rows[] = {{3, 7}, {5, 17, 29}, {5, 509, 1013, 1109}};
  for (const auto& Row : Rows) {
    std::vector<std::uint64_t> Bounds;
    EXPECT_EQ(SmallestSetAnywhere({.Size = int(Row.size())}, MaxBelow, {.Jobs = 4},
                                  [&](std::uint64_t b) { Bounds.push_back(b); }),
              Row);
    ASSERT_FALSE(Bounds.empty());
    EXPECT_GT(Bounds.back(), std::uint64_t(Row.back()));  // the bound shown holds the set
  }
  // A limit below the first set: none.
  EXPECT_TRUE(SmallestSetAnywhere({.Size = 4}, 1024, {.Jobs = 2}).empty());
}

// A runner other than the threads', as tarnwick-mpi's is, which may take the
// tasks in any order: here every task below End, the last first, on one worker.
class TBackwardRunner final : public TRunner {
 public:
  bool Run(TJob& Job, const TExploreOptions&) override {
    ++Runs;
    const auto Work = Job.NewWorker();
    for (std::size_t t = Job.Weights.size(); t-- > 0;) {
      if (t < Job.End.load()) Job.Finished(t, Work(t));
    }
    return true;
  }
  int Runs = 0;
};

TEST(SmallestSet, IsTheSameWhateverRunsTheTasks) {
  const TFamily Families[] = {{.Size = 4, .Below = 1200},
                              {.Size = 4, .Below = 1109},  // none
                              {.Size = 3, .Below = 3000, .Distinct = true},
                              {.Digits = 4, .Size = 4},
                              {.Digits = 3, .Size = 3, .Distinct = true}};
  for (const TFamily& f : Families) {
    SCOPED_TRACE(std::to_string(f.Size) + " members, below " + std::to_string(f.Below) +
                 ", digits " + std::to_string(f.Digits));
    TBackwardRunner Runner;
    EXPECT_EQ(SmallestSet(f, {.Jobs = 2, .Runner = &Runner}), SmallestSet(f, {.Jobs = 2}));
    EXPECT_GT(Runner.Runs, 0);
  }
  // four members: the bound grows to 2048, each bound scanned from where the last ended
  for (const int K : {2, 3, 4}) {
    TBackwardRunner Runner;
    EXPECT_EQ(SmallestSetAnywhere({.Size = K}, MaxBelow, {.Jobs = 2, .Runner = &Runner}),
              SmallestSetAnywhere({.Size = K}, MaxBelow, {.Jobs = 2}));
    EXPECT_GT(Runner.Runs, 0);
  }
}

// Every kernel this processor runs counts what the listing finds, where five
// digits split the classes into blocks (the widest runs in CountFamily's tests).
TEST(CountKernels, EachCountsFiveDigitsAsTheListingFinds) {
  const std::vector<std::string> Kernels = CountKernels();
  ASSERT_FALSE(Kernels.empty());
  EXPECT_EQ(Kernels.back(), "plain");
  for (const int K : {3, 4}) {
    std::uint64_t Listed = 0;
    ASSERT_TRUE(ExploreFamily({5, K}, {.Jobs = 8}, [&](std::span<const std::int32_t>) { ++Listed; }));
    for (const std::string& Kernel : Kernels) {
      EXPECT_EQ(CountFamily({5, K}, {.Jobs = 4, .Kernel = Kernel.c_str()}), Listed)
          << K << " members, " << Kernel;
    }
  }
}

// Five members, of which no family the tests can count in full has a set: the sets whose
// smallest member is that of the smallest set, {209173, 322573, 536773, 1217893, 2484733},
// up to its largest, counted as the count counts the sets of each member, by every kernel.
// Its layout's blocks are the positions' residues mod Q; the positions start 0 to Q - 1
// steps of the class before the member, so that the blocks are taken in every order, and a
// block of a later member that a cached earlier one leaves open is read whatever came before.
TEST(CountKernels, CountTheFiveMemberSetsOfOneFirstMember) {
  constexpr std::int64_t First = 209173, Hi = 2484733;
  // The brute force finds that one set alone; sanitized, it takes minutes on a busy machine.
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(TBruteForce(First, Hi).SetsOfTheFirst(5),
            (TSets{{First, 322573, 536773, 1217893, Hi}}));
#endif
  using namespace family;
  const TPrimeTable IsPrime = Sieve(Hi);
  const std::int32_t L = ClassModulus({.Size = 5, .Below = Hi + 1});
  const std::int32_t Q = MakeLayout(5, L, First, Hi).Q;
  ASSERT_GT(Q, 1);
  for (int Steps = 0; Steps < Q; ++Steps) {
    TCountRuns Runs;
    Runs.Add(MakeLayout(5, L, First - L * Steps, Hi), IsPrime, First);
    ASSERT_EQ(Runs.Runs[0].Lay.Q, Q);
    ASSERT_TRUE(Runs.MakeTables(IsPrime, 2, nullptr));
    ASSERT_EQ(Runs.Tasks.size(), 1u);
    for (const std::string& Kernel : CountKernels()) {
      EXPECT_EQ(RunTasks(Runs, {.Jobs = 1, .Kernel = Kernel.c_str()}), 1u)
          << Kernel << ", positions from " << Steps << " steps before";
    }
  }
}

// The order of the sets below a bound does not depend on the number of jobs.
TEST(BelowABound, OrderDoesNotDependOnTheNumberOfJobs) {
  const TFamily f{.Size = 3, .Below = 30000};
  const TSets One = Listed(f, 1);
  ASSERT_GT(One.size(), 100000u);
  EXPECT_EQ(Listed(f, 7), One);
}

}  // namespace
