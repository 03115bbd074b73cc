#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "explorer.h"
#include "prime_search.h"

namespace {

using namespace tarnwick;
using TSets = std::vector<std::vector<std::int32_t>>;

// The reference: trial division and every combination, pruned only by the
// definition itself (a set whose subsets already fail stays out).
bool IsPrime(std::int64_t n) {
  if (n < 2) return false;
  for (std::int64_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

bool SubsetMeansArePrime(const std::vector<std::int32_t>& Set) {
  const std::size_t K = Set.size();
  for (std::size_t Mask = 0; Mask < (std::size_t(1) << K); ++Mask) {
    std::int64_t Sum = 0;
    int Count = 0;
    for (std::size_t i = 0; i < K; ++i) {
      if (Mask >> i & 1) Sum += Set[i], ++Count;
    }
    if (Count >= 2 && (Sum % Count != 0 || !IsPrime(Sum / Count))) return false;
  }
  return true;
}

void Extend(const std::vector<std::int32_t>& Primes, std::size_t From, std::size_t K,
            std::vector<std::int32_t>& Set, TSets& Out) {
  if (Set.size() == K) {
    Out.push_back(Set);
    return;
  }
  for (std::size_t i = From; i < Primes.size(); ++i) {
    Set.push_back(Primes[i]);
    if (SubsetMeansArePrime(Set)) Extend(Primes, i + 1, K, Set, Out);
    Set.pop_back();
  }
}

TSets Reference(const TFamily& f) {
  std::int32_t Lo = 1;
  for (int d = 1; d < f.Digits; ++d) Lo *= 10;
  std::vector<std::int32_t> Primes;
  for (std::int32_t n = Lo; n < Lo * 10; ++n) {
    if (IsPrime(n)) Primes.push_back(n);
  }
  TSets Out;
  std::vector<std::int32_t> Set;
  Extend(Primes, 0, std::size_t(f.Size), Set, Out);
  return Out;
}

TSets Explore(const TFamily& f, int Jobs) {
  TSets Out;
  EXPECT_TRUE(ExploreFamily(f, {.Jobs = Jobs}, [&Out](std::span<const std::int32_t> Set) {
    Out.emplace_back(Set.begin(), Set.end());
  }));
  return Out;
}

class SmallFamilies : public testing::TestWithParam<TFamily> {};

TEST_P(SmallFamilies, MatchTheReferenceInOrderAndCount) {
  const TFamily f = GetParam();
  const TSets Want = Reference(f);
  EXPECT_EQ(Explore(f, 3), Want);
  EXPECT_EQ(CountFamily(f, {.Jobs = 2}), Want.size());
  EXPECT_EQ(CountFamilyPlainly(f), Want.size());
}

std::vector<TFamily> Small() {
  std::vector<TFamily> All;
  for (int d = 1; d <= 3; ++d) {
    for (int k = 2; k <= 4; ++k) All.push_back({d, k});
  }
  return All;
}

INSTANTIATE_TEST_SUITE_P(UpToThreeDigits, SmallFamilies, testing::ValuesIn(Small()),
                         [](const testing::TestParamInfo<TFamily>& i) {
                           return "Digits" + std::to_string(i.param.Digits) + "Size" +
                                  std::to_string(i.param.Size);
                         });

TEST(ExploreFamily, OrderDoesNotDependOnTheNumberOfJobs) {
  const TSets One = Explore({4, 3}, 1);
  ASSERT_GT(One.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(One.begin(), One.end()));
  EXPECT_EQ(Explore({4, 3}, 7), One);
}

TEST(ExploreFamily, StopsWhenAsked) {
  std::atomic<bool> Stop{true};
  int Emitted = 0;
  EXPECT_FALSE(ExploreFamily({5, 3}, {.Jobs = 2, .Stop = &Stop},
                             [&](std::span<const std::int32_t>) { ++Emitted; }));
  EXPECT_EQ(Emitted, 0);
  bool Stopped = false;
  CountFamily({5, 3}, {.Jobs = 2, .Stop = &Stop}, &Stopped);
  EXPECT_TRUE(Stopped);
}

TEST(FormatSetReport, ForThreeIsTheWindowsReport) {
  TPrimeSearch Window;
  std::string Want;
  Window.SearchTriples([&Want](const std::string& Line) { (Want += Line) += '\n'; });
  const std::int32_t Set[] = {11, 47, 71};
  EXPECT_EQ(FormatSetReport(Set), Want);
}

TEST(FormatSetReport, OrdersSubsetsBySizeThenNeighboursFirst) {
  const std::int32_t Pair[] = {3, 7};
  EXPECT_EQ(FormatSetReport(Pair), "\nSolution primes are: 3, and 7:\n\t(3+7) div 2 = 5 (prime)\n");

  const std::int32_t Four[] = {10, 20, 30, 40};  // the format only, primes or not
  EXPECT_EQ(FormatSetReport(Four),
            "\nSolution primes are: 10, 20, 30, and 40:\n"
            "\t(10+20) div 2 = 15 (prime)\n\t(20+30) div 2 = 25 (prime)\n"
            "\t(30+40) div 2 = 35 (prime)\n\t(10+30) div 2 = 20 (prime)\n"
            "\t(20+40) div 2 = 30 (prime)\n\t(10+40) div 2 = 25 (prime)\n"
            "\t(10+20+30) div 3 = 20 (prime)\n\t(20+30+40) div 3 = 30 (prime)\n"
            "\t(10+20+40) div 3 = 23 (prime)\n\t(10+30+40) div 3 = 26 (prime)\n"
            "\t(10+20+30+40) div 4 = 25 (prime)\n");
}

}  // namespace
