#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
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

// Writes a set as a fixed-size record: the members' bytes, then filler up to
// Record bytes, which makes one task's text span many blocks.
constexpr std::size_t Record = 40000;
void AppendRecord(std::span<const std::int32_t> Set, std::string& Out) {
  Out.append(reinterpret_cast<const char*>(Set.data()), Set.size_bytes());
  Out.append(Record - Set.size_bytes(), '.');
}

TEST(WriteFamily, BlocksHoldWholeSetsInOrderAndMemoryStaysBounded) {
  const TFamily f{3, 2};  // 1019 sets: about 40 MB of records, 3 MB for the first task
  const int Jobs = 1;
  std::atomic<std::size_t> Formatted{0};
  std::size_t WrittenBytes = 0, Blocks = 0, AheadWhileStalled = 0;
  TSets Sets;
  EXPECT_TRUE(WriteFamily(
      f, {.Jobs = Jobs},
      [&](std::span<const std::int32_t> Set, std::string& Out) {
        AppendRecord(Set, Out);
        Formatted += Record;
      },
      [&](std::string_view Text) {
        if (Blocks++ == 0) {  // a stalled writer: the workers must stop for room
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          AheadWhileStalled = Formatted - WrittenBytes;
        }
        ASSERT_EQ(Text.size() % Record, 0u) << "a block splits a set";
        EXPECT_LE(Text.size(), WriteBlockBytes + Record);
        for (std::size_t i = 0; i < Text.size(); i += Record) {
          std::vector<std::int32_t> Set(std::size_t(f.Size));
          std::memcpy(Set.data(), Text.data() + i, Set.size() * sizeof(std::int32_t));
          Sets.push_back(std::move(Set));
        }
        WrittenBytes += Text.size();
      }));
  EXPECT_EQ(Sets, Explore(f, 1));
  // Per worker: four blocks held in the slots, one more before it waits, the
  // one it fills, and as many again for the batch the stalled writer took.
  const std::size_t Bound = std::size_t(Jobs) * 10 * (WriteBlockBytes + Record);
  EXPECT_LT(AheadWhileStalled, Bound);
  EXPECT_GT(Sets.size() * Record, 4 * Bound);  // so that unbounded slots would show
}

TEST(WriteFamily, AWriterThatStopsTheSearchGetsNoMoreText) {
  std::atomic<bool> Stop{false};
  int Writes = 0;
  EXPECT_FALSE(WriteFamily({3, 2}, {.Jobs = 4, .Stop = &Stop}, AppendRecord, [&](std::string_view) {
    ++Writes;
    Stop = true;  // as the console program does on a write error
  }));
  EXPECT_EQ(Writes, 1);
}

std::string Report(std::span<const std::int32_t> Set) {
  std::string Out = "kept";
  FormatSetReport(Set, Out);
  EXPECT_EQ(Out.substr(0, 4), "kept") << "the report must be appended";
  return Out.substr(4);
}

TEST(FormatSetReport, ForThreeIsTheWindowsReport) {
  TPrimeSearch Window;
  std::string Want;
  Window.SearchTriples([&Want](const std::string& Line) { (Want += Line) += '\n'; });
  const std::int32_t Set[] = {11, 47, 71};
  EXPECT_EQ(Report(Set), Want);
}

TEST(FormatSetReport, OrdersSubsetsBySizeThenNeighboursFirst) {
  const std::int32_t Pair[] = {3, 7};
  EXPECT_EQ(Report(Pair), "\nSolution primes are: 3, and 7:\n\t(3+7) div 2 = 5 (prime)\n");

  const std::int32_t Four[] = {10, 20, 30, 40};  // the format only, primes or not
  EXPECT_EQ(Report(Four),
            "\nSolution primes are: 10, 20, 30, and 40:\n"
            "\t(10+20) div 2 = 15 (prime)\n\t(20+30) div 2 = 25 (prime)\n"
            "\t(30+40) div 2 = 35 (prime)\n\t(10+30) div 2 = 20 (prime)\n"
            "\t(20+40) div 2 = 30 (prime)\n\t(10+40) div 2 = 25 (prime)\n"
            "\t(10+20+30) div 3 = 20 (prime)\n\t(20+30+40) div 3 = 30 (prime)\n"
            "\t(10+20+40) div 3 = 23 (prime)\n\t(10+30+40) div 3 = 26 (prime)\n"
            "\t(10+20+30+40) div 4 = 25 (prime)\n");
}

}  // namespace
