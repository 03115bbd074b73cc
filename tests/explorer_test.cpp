#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "brute_force.h"
#include "explorer.h"
#include "prime_search.h"
#include "set_check.h"

namespace {

using namespace tarnwick;
using TSets = std::vector<std::vector<std::int32_t>>;

// The reference: a plain pair-graph enumeration over all D-digit primes, with
// none of the explorer's residue classes or tables: a set grows by a prime that
// forms a prime mean with every member (an edge of the pair graph, tested as
// needed), and stays if every subset it completes has a prime mean. Sets come out in lexicographic
// order; Limit stops early.
class TReference {
 public:
  explicit TReference(int Digits) {
    std::int32_t Lo = 1;
    for (int d = 1; d < Digits; ++d) Lo *= 10;
    const std::int32_t Hi = Lo * 10 - 1;
    IsPrime_.assign(std::size_t(Hi) + 1, true);
    IsPrime_[0] = IsPrime_[1] = false;
    for (std::int32_t p = 2; p * p <= Hi; ++p) {
      for (std::int32_t m = p * p; IsPrime_[std::size_t(p)] && m <= Hi; m += p)
        IsPrime_[std::size_t(m)] = false;
    }
    for (std::int32_t n = Lo; n <= Hi; ++n) {
      if (IsPrime_[std::size_t(n)]) Primes_.push_back(n);
    }
  }

  TSets Sets(int K, std::size_t Limit = SIZE_MAX) const {
    TSets Out;
    std::vector<std::size_t> Set;
    Extend(0, std::size_t(K), Limit, Set, Out);
    return Out;
  }

  // Is every subset mean of Set a prime?
  bool Fits(const std::vector<std::int32_t>& Set) const {
    for (std::size_t Mask = 0; Mask < (std::size_t(1) << Set.size()); ++Mask) {
      std::int64_t Sum = 0;
      int Count = 0;
      for (std::size_t i = 0; i < Set.size(); ++i) {
        if (Mask >> i & 1) Sum += Set[i], ++Count;
      }
      if (Count >= 2 && !MeanIsPrime(Sum, Count)) return false;
    }
    return true;
  }

 private:
  bool MeanIsPrime(std::int64_t Sum, int Count) const {
    return Sum % Count == 0 && IsPrime_[std::size_t(Sum / Count)];
  }

  // Do the subsets that member i completes, added to Set, have prime means?
  bool Completes(const std::vector<std::size_t>& Set, std::size_t i) const {
    for (std::size_t Mask = 1; Mask < (std::size_t(1) << Set.size()); ++Mask) {
      std::int64_t Sum = Primes_[i];
      int Count = 1;
      for (std::size_t m = 0; m < Set.size(); ++m) {
        if (Mask >> m & 1) Sum += Primes_[Set[m]], ++Count;
      }
      if (Count >= 3 && !MeanIsPrime(Sum, Count)) return false;
    }
    return true;
  }

  void Extend(std::size_t From, std::size_t K, std::size_t Limit, std::vector<std::size_t>& Set,
              TSets& Out) const {
    if (Set.size() == K) {
      Out.emplace_back();
      for (const std::size_t i : Set) Out.back().push_back(Primes_[i]);
      return;
    }
    const std::size_t n = Primes_.size();
    for (std::size_t i = From; i < n && Out.size() < Limit; ++i) {
      bool Linked = true;
      for (const std::size_t m : Set) Linked = Linked && MeanIsPrime(Primes_[m] + Primes_[i], 2);
      if (!Linked || !Completes(Set, i)) continue;
      Set.push_back(i);
      Extend(i + 1, K, Limit, Set, Out);
      Set.pop_back();
    }
  }

  std::vector<bool> IsPrime_;
  std::vector<std::int32_t> Primes_;
};

TSets Explore(const TFamily& f, int Jobs) {
  TSets Out;
  EXPECT_TRUE(ExploreFamily(f, {.Jobs = Jobs}, [&Out](std::span<const std::int32_t> Set) {
    Out.emplace_back(Set.begin(), Set.end());
  }));
  return Out;
}

// Every family of up to four digits and two to five members, against the
// reference: the sets in order, and the count.
class SmallFamilies : public testing::TestWithParam<int> {};

TEST_P(SmallFamilies, MatchTheReferenceInOrderAndCount) {
  const int Digits = GetParam();
  const TReference Reference(Digits);
  for (int K = 2; K <= 5; ++K) {
    SCOPED_TRACE("K = " + std::to_string(K));
    const TFamily f{Digits, K};
    const TSets Want = Reference.Sets(K);
    EXPECT_EQ(Explore(f, 3), Want);
    EXPECT_EQ(CountFamily(f, {.Jobs = 2}), Want.size());
    EXPECT_EQ(CountFamily(f, {.Jobs = 1}), Want.size());
    if (Digits <= 2) {
      EXPECT_EQ(family::CountEverySet(f), Want.size());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(UpToFourDigits, SmallFamilies, testing::Range(1, 5),
                         [](const testing::TestParamInfo<int>& i) {
                           return "Digits" + std::to_string(i.param);
                         });

// From five digits on the count splits each class into blocks by small primes
// (five digits: mod 5 for two members, mod 3 for three; six: mod 5 and 7, mod
// 3 and 5, or mod 7 for four members; the tests' portable build splits five
// digits as seven), which smaller families never do. There it must still
// agree with the listing, a different method.
TEST(CountFamily, AgreesWithTheListingForFiveDigits) {
  for (const int K : {2, 3, 4}) {
    SCOPED_TRACE(std::to_string(K) + " members");
    std::atomic<std::uint64_t> Listed{0};
    ASSERT_TRUE(ExploreFamily({5, K}, {.Jobs = 8},
                              [&](std::span<const std::int32_t>) { Listed.fetch_add(1); }));
    EXPECT_GT(Listed.load(), 0u);
    EXPECT_EQ(CountFamily({5, K}, {.Jobs = 1}), Listed.load());
    EXPECT_EQ(CountFamily({5, K}, {.Jobs = 8}), Listed.load());
  }
}

// Six digits, as the pair-graph count found them (three members) and as listed
// once (four members: 25 s on 8 cores).
TEST(CountFamily, AgreesWithTheEarlierCountForSixDigitsThreeMembers) {
  EXPECT_EQ(CountFamily({6, 3}, {.Jobs = 8}), 2500490710u);
}

TEST(CountFamily, AgreesWithTheListingForSixDigitsFourMembers) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a minute with the sanitizers in; the default build counts them";
#endif
  EXPECT_EQ(CountFamily({6, 4}, {.Jobs = 8}), 3024555u);
}

TEST(ExploreFamily, OrderDoesNotDependOnTheNumberOfJobs) {
  const TSets One = Explore({4, 3}, 1);
  ASSERT_GT(One.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(One.begin(), One.end()));
  EXPECT_EQ(Explore({4, 3}, 7), One);
}

// Stopped from another thread mid-run, a search returns soon with what it had:
// a beginning of the ordered sets.
TEST(ExploreFamily, StopsWhenAsked) {
  using Clock = std::chrono::steady_clock;
  constexpr std::size_t Before = 2000;  // of 9,550,295
  std::atomic<bool> Stop{false};
  std::atomic<std::size_t> Emitted{0};
  Clock::time_point Asked;
  std::jthread Stopper([&] {
    while (Emitted.load() < Before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Asked = Clock::now();
    Stop = true;
  });
  TSets Got;
  EXPECT_FALSE(
      ExploreFamily({5, 3}, {.Jobs = 4, .Stop = &Stop}, [&](std::span<const std::int32_t> Set) {
        Got.emplace_back(Set.begin(), Set.end());
        ++Emitted;
      }));
  const auto Took = Clock::now() - Asked;
  Stopper.join();
  EXPECT_LT(Took, std::chrono::seconds(5));
  ASSERT_GE(Got.size(), Before);
  EXPECT_LT(Got.size(), 9550295u);
  EXPECT_EQ(Got, TReference(5).Sets(3, Got.size()));

  // the count, stopped while it sieves, builds its tables or searches
  for (const int Ms : {0, 20, 300}) {
    std::atomic<bool> StopCount{false};
    std::jthread Stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
      Asked = Clock::now();
      StopCount = true;
    });
    bool Stopped = false;
    CountFamily({7, 3}, {.Jobs = 2, .Stop = &StopCount}, &Stopped);
    const auto Took = Clock::now() - Asked;
    EXPECT_TRUE(Stopped) << Ms << " ms";
    EXPECT_LT(Took, std::chrono::seconds(5)) << Ms << " ms";
  }

  // a distinct count of eight digits, stopped before its tables are built: it sorts no member
  // of the hundred million numbers into its class (a pass that takes seconds)
  std::atomic<bool> Stopped{true};
  Asked = Clock::now();
  CountFamily({.Digits = 8, .Size = 6, .Distinct = true}, {.Jobs = 2, .Stop = &Stopped});
#ifdef __SANITIZE_ADDRESS__
  EXPECT_LT(Clock::now() - Asked, std::chrono::milliseconds(1000));
#else
  EXPECT_LT(Clock::now() - Asked, std::chrono::milliseconds(1000));
#endif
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

// A stop while every thread waits: the writer for the first task's text, held up in its
// formatting, and the other worker for room, its slots full. Nothing polls, so the stop
// itself must wake them; the searches see it at once and the writer gets nothing more.
TEST(WriteFamily, AStopWakesTheWriterAndTheWorkersThatWait) {
  const TFamily f{3, 2};
  const std::vector<std::int32_t> FirstSet = Explore(f, 1).front();
  std::atomic<bool> Stop{false}, Holding{false};
  std::atomic<std::size_t> Formatted{0}, FormattedAfter{0};
  std::size_t WrittenAfter = 0;
  std::jthread Stopper([&] {
    Holding.wait(false);
    for (std::size_t Was = SIZE_MAX; Was != Formatted.load();) {  // until the other worker waits
      Was = Formatted.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Stop = true;
    Stop.notify_all();
  });
  EXPECT_FALSE(WriteFamily(
      f, {.Jobs = 2, .Stop = &Stop},
      [&](std::span<const std::int32_t> Set, std::string& Out) {
        if (Stop) ++FormattedAfter;
        if (std::equal(Set.begin(), Set.end(), FirstSet.begin(), FirstSet.end())) {
          Holding = true;
          Holding.notify_all();
          Stop.wait(false);
        }
        AppendRecord(Set, Out);
        ++Formatted;
      },
      [&](std::string_view) { WrittenAfter += Stop; }));
  Stopper.join();
  EXPECT_GT(Formatted.load(), 4 * WriteBlockBytes / Record);  // the other worker filled its slots
  EXPECT_EQ(FormattedAfter.load(), 0u);
  EXPECT_EQ(WrittenAfter, 0u);
}

// The share of the work reported never moves back and ends at the whole of it: counted,
// listed, and counted as listed (distinct means).
TEST(Progress, GrowsToTheWholeShare) {
  const TFamily Count{5, 3}, List{4, 3}, Distinct{.Digits = 4, .Size = 4, .Distinct = true};
  for (const TFamily* f : {&Count, &List, &Distinct}) {
    SCOPED_TRACE(std::to_string(f->Digits) + " digits, " + std::to_string(f->Size) + " members");
    std::vector<double> Shares;
    const TExploreOptions o{.Jobs = 2, .Progress = [&](double Done) { Shares.push_back(Done); }};
    if (f == &List) {
      ASSERT_TRUE(ExploreFamily(*f, o, [](std::span<const std::int32_t>) {}));
    } else {
      ASSERT_GT(CountFamily(*f, o), 0u);
    }
    ASSERT_FALSE(Shares.empty());
    EXPECT_TRUE(std::is_sorted(Shares.begin(), Shares.end()));
    EXPECT_GE(Shares.front(), 0);
    EXPECT_LE(Shares.back(), 1);
    EXPECT_GT(Shares.back(), 0.999);
  }
}

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// kB of this process's VmHWM (its peak resident memory since the last reset) in /proc.
std::uint64_t PeakKiB() {
  std::ifstream Status("/proc/self/status");
  for (std::string Name; Status >> Name;) {
    std::uint64_t KiB = 0;
    if (Name == "VmHWM:" && Status >> KiB) return KiB;
  }
  return 0;
}

// The estimate a run is refused by covers the memory the run takes at its peak: the count's
// tables, which the listing reads too. Below a bound, the count's small primes have layouts
// of their own, as large as the rest at two and three members.
TEST(MemoryNeeded, CoversWhatARunTakesAtItsPeak) {
  const struct {
    TFamily Family;
    bool Counting;
    std::uint64_t Sets;  // counted
  } Cases[] = {
      {{.Digits = 7, .Size = 3}, false, 0},
      {{.Digits = 7, .Size = 2}, true, 7349189229u},
      {{.Size = 2, .Below = 1'000'000}, false, 0},
      {{.Size = 2, .Below = 10'000'000}, true, 9565120490u},
      {{.Size = 3, .Below = 1'000'000}, true, 3931211508u},
  };
  for (const auto& [f, Counting, Sets] : Cases) {
    SCOPED_TRACE((Counting ? "counting, " : "listing, ") + std::to_string(f.Size) + " members " +
                 (f.Below ? "below " + std::to_string(f.Below) : std::to_string(f.Digits) + " digits"));
    malloc_trim(0);  // the rows before give their pages back, so that this run's count
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts anew from here
    const std::uint64_t Start = PeakKiB();
    ASSERT_GT(Start, 0u);
    if (Counting) {
      ASSERT_EQ(CountFamily(f, {.Jobs = 4}), Sets);
    } else {
      std::atomic<bool> Stop{false};
      ExploreFamily(f, {.Jobs = 4, .Stop = &Stop},
                    [&](std::span<const std::int32_t>) { Stop = true; });
    }
    const std::uint64_t Used = (PeakKiB() - Start) * 1024;
    EXPECT_GT(Used, f.Below ? f.Below / 2 : std::uint64_t(10) << 20);  // the prime table, about
    EXPECT_GE(MemoryNeeded(f, Counting, 4), Used);
  }
}
#endif

// The second check passes the sets the reference finds and nothing that is
// not one: every fault a search could make in a set it prints.
TEST(SetCheck, HoldsExactlyTheFamilysSets) {
  const family::TSetCheck Four({.Digits = 4, .Size = 4});
  const TSets Sets = TReference(4).Sets(4);
  ASSERT_FALSE(Sets.empty());
  for (const auto& Set : Sets) EXPECT_TRUE(Four.Holds(std::span<const std::int32_t>(Set)));
  const std::vector<std::int32_t> s = Sets.front();
  const struct {
    const char* Fault;
    std::vector<std::int32_t> Set;
  } Cases[] = {
      {"a member less", {s[0], s[1], s[2]}},
      {"a member twice", {s[0], s[1], s[1], s[3]}},
      {"out of order", {s[1], s[0], s[2], s[3]}},
      {"a member out of range", {s[0] - 9000, s[1], s[2], s[3]}},
      {"a composite member", {s[0], s[1], s[2], s[3] + 60}},
      {"a mean not whole", {s[0], s[1], s[2], s[3] + 2}},
  };
  for (const auto& c : Cases) {
    EXPECT_FALSE(Four.Holds(std::span<const std::int32_t>(c.Set))) << c.Fault;
    EXPECT_NE(Four.Report(std::span<const std::int32_t>(c.Set)).find(std::to_string(c.Set[0])),
              std::string::npos);
  }
  // means that are prime but not all different
  const family::TSetCheck Distinct({.Digits = 4, .Size = 4, .Distinct = true});
  std::size_t Kept = 0;
  for (const auto& Set : Sets) Kept += Distinct.Holds(std::span<const std::int32_t>(Set));
  EXPECT_LT(Kept, Sets.size());
  EXPECT_EQ(Kept, CountFamily({.Digits = 4, .Size = 4, .Distinct = true}, {.Jobs = 1}));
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
