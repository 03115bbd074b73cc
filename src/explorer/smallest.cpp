// The set whose largest member is smallest: the count's tables laid out
// downwards, so that a task counts the sets its member is the largest of, and
// the tasks taken in ascending order of that member until one has a set,
// whose sets the count's kernels then list.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "count_layout.h"
#include "count_runs.h"
#include "counter_api.h"
#include "explorer.h"
#include "family.h"
#include "set_check.h"
#include "task_sets.h"
#include "work_queue.h"

namespace tarnwick {
namespace {

using namespace family;

constexpr std::int64_t None = INT64_MAX;

// The scan on this process's threads: a task at a time, in ascending order,
// each thread stopping at the first task past the first found to have a set.
class TLocalScan final : public TTaskScan {
 public:
  TLocalScan(int Jobs, const std::atomic<bool>* Stop) : Jobs_(std::max(Jobs, 1)), Stop_(Stop) {}

  std::optional<std::size_t> FirstWithSet(const TScanTasks& Tasks) override {
    std::atomic<std::size_t> Best{SIZE_MAX};
    TWorkQueue Queue(Tasks.Weights.size());
    OnThreads(Jobs_, [&] {
      const auto HasSet = Tasks.NewTester();
      while (const auto i = Queue.Next(Stop_)) {
        if (*i >= Best.load()) break;  // the later tasks come after it too
        if (!HasSet(*i)) continue;
        for (std::size_t Was = Best.load(); *i < Was && !Best.compare_exchange_weak(Was, *i);) {
        }
      }
    });
    if (Best.load() == SIZE_MAX) return std::nullopt;
    return Best.load();
  }

 private:
  const int Jobs_;
  const std::atomic<bool>* Stop_;
};

// The first set, in ascending lexicographic order, whose largest member is
// the smallest above After, of the sets of members from Lay.Lo on: a task per
// member, taken in ascending order; empty if there is none.
std::vector<std::int64_t> SearchDownwards(const TFamily& f, const TLayout& Lay,
                                          const TPrimeTable& IsPrime, std::int64_t After,
                                          const TExploreOptions& o) {
  TCountRuns Runs;
  Runs.Add(Lay, IsPrime);
  if (!Runs.MakeTables(IsPrime, o.Jobs, o.Stop)) return {};
  const auto First = std::find_if(Runs.Tasks.begin(), Runs.Tasks.end(),
                                  [&](const TCountTask& t) { return Runs.Member(t) > After; });
  const std::size_t Skip = std::size_t(First - Runs.Tasks.begin());
  const TCountKernel& Kernel = ChosenKernel(o.Kernel);
  TScanTasks Tasks;
  for (auto t = First; t != Runs.Tasks.end(); ++t) Tasks.Weights.push_back(t->Weight);
  Tasks.NewTester = [&]() -> std::function<bool(std::size_t)> {
    return [&, Counter = std::shared_ptr<TClassCounter>(Kernel.MakeCounter(Lay))](std::size_t i) {
      const TCountTask& t = Runs.Tasks[Skip + i];
      if (o.Progress && i % 64 == 0) {
        o.Progress(double(Runs.Member(t) - Lay.Lo) / double(Lay.Hi - Lay.Lo + 1));
      }
      return CountTask(*Counter, Runs, t, f.Distinct, o.Stop) > 0;
    };
  };
  TLocalScan Local(o.Jobs, o.Stop);
  const std::optional<std::size_t> Found = (o.Scan ? *o.Scan : Local).FirstWithSet(Tasks);
  if (Stopped(o.Stop) || !Found) return {};
  // the task's sets all have its member as the largest: the first of them
  std::vector<std::int64_t> Set;
  TTaskSets().List(*Kernel.MakeCounter(Lay), Runs, Runs.Tasks[Skip + *Found], f.Distinct, o.Stop,
                   [&](std::span<const std::int32_t> s) {
                     if (Set.empty()) Set.assign(s.begin(), s.end());
                   });
  return Set;
}

// The run of the sets whose smallest member is s, of members up to H (see
// CountRuns); no task once stopped.
TCountRuns RunFrom(const TFamily& f, const TPrimeTable& IsPrime, std::int64_t s, std::int64_t H,
                   const TExploreOptions& o) {
  const std::int32_t L = s == SpecialMember(f.Size) ? SpecialModulus(f) : ClassModulus(f);
  TCountRuns Runs;
  Runs.Add(MakeLayout(f.Size, L, s, H), IsPrime, s);
  if (!Runs.MakeTables(IsPrime, 1, o.Stop)) Runs.Tasks.clear();
  return Runs;
}

// The count of the sets whose smallest member is s and whose members are at most H.
std::uint64_t CountFrom(const TFamily& f, const TPrimeTable& IsPrime, std::int64_t s,
                        std::int64_t H, const TExploreOptions& o) {
  const TCountRuns Runs = RunFrom(f, IsPrime, s, H, o);
  if (Runs.Tasks.empty()) return 0;
  return RunTasks(Runs, {.Jobs = 1, .Stop = o.Stop, .Kernel = o.Kernel});
}

// The first set whose smallest member is s and whose largest is H (and whose
// means differ, for Distinct); empty if there is none.
std::vector<std::int64_t> FirstFromTo(const TFamily& f, const TPrimeTable& IsPrime, std::int64_t s,
                                      std::int64_t H, const TExploreOptions& o) {
  const TCountRuns Runs = RunFrom(f, IsPrime, s, H, o);
  if (Runs.Tasks.empty()) return {};
  std::vector<std::int64_t> First;
  TTaskSets().List(*ChosenKernel(o.Kernel).MakeCounter(Runs.Runs[0].Lay), Runs, Runs.Tasks[0],
                   f.Distinct, o.Stop, [&](std::span<const std::int32_t> Set) {
                     if (First.empty() && Set.back() == H) First.assign(Set.begin(), Set.end());
                   });
  return First;
}

// The first set whose smallest member is s and whose largest is the smallest
// above After and at most Best: where the count of those up to H first grows,
// found by halving; empty if there is none.
std::vector<std::int64_t> SearchFrom(const TFamily& f, const TPrimeTable& IsPrime, std::int64_t s,
                                     std::int64_t After, std::int64_t Best,
                                     const TExploreOptions& o) {
  std::int64_t Lo = std::max(After, s);  // the count up to Lo is Base
  const std::int64_t Top = std::min(Best, std::int64_t(f.Below) - 1);
  if (Top <= Lo) return {};
  std::uint64_t Base = Lo > s ? CountFrom(f, IsPrime, s, Lo, o) : 0;
  while (!Stopped(o.Stop) && CountFrom(f, IsPrime, s, Top, o) > Base) {
    std::int64_t Hi = Top;  // the count up to Hi is above Base
    while (Hi - Lo > 1) {
      const std::int64_t Mid = Lo + (Hi - Lo) / 2;
      (CountFrom(f, IsPrime, s, Mid, o) > Base ? Hi : Lo) = Mid;
    }
    std::vector<std::int64_t> Set = FirstFromTo(f, IsPrime, s, Hi, o);
    if (!Set.empty()) return Set;  // none only where no set's means all differ
    Lo = Hi;
    Base = CountFrom(f, IsPrime, s, Lo, o);
  }
  return {};
}

// The smallest set with its largest member above After, checked once more.
std::vector<std::int64_t> SmallestAbove(const TFamily& f, std::int64_t After,
                                        const TExploreOptions& o) {
  const auto [Lo, Hi] = MemberRange(f);
  if (Hi < Lo) return {};
  std::vector<std::int64_t> Best;
  if (f.Digits < 2 && f.Below == 0) {  // four primes, no classes: every set, in order
    ForEachSetPlainly(f, [&](std::span<const std::int64_t> Set) {
      if (Set.back() > After && (Best.empty() || Set.back() < Best.back())) {
        Best.assign(Set.begin(), Set.end());
      }
    });
  } else {
    const TPrimeTable IsPrime = Sieve(Hi, o.Stop);
    if (Stopped(o.Stop)) return {};
    const TLayout Lay =
        MakeLayout(f.Size, ClassModulus(f), f.Below ? FirstBlockedMember : Lo, Hi, true);
    if (Lay.Lo <= Lay.Hi) Best = SearchDownwards(f, Lay, IsPrime, After, o);
    if (f.Below != 0) {
      // The sets whose smallest member is below the blocks' primes: with the
      // same largest member as one found above, they come first.
      std::vector<std::int64_t> Small;
      for (std::int64_t s = Lo; s < std::min(FirstBlockedMember, Hi + 1); ++s) {
        if (IsPrime[std::size_t(s)]) Small.push_back(s);
      }
      const std::int64_t Bound = Best.empty() ? None : Best.back();
      std::vector<std::vector<std::int64_t>> Found(Small.size());
      ParallelFor(Small.size(), std::max(o.Jobs, 1), [&](std::size_t i) {
        Found[i] = SearchFrom(f, IsPrime, Small[i], After, Bound, o);
      });
      for (const std::vector<std::int64_t>& Set : Found) {  // by ascending smallest member
        if (Set.empty()) continue;
        if (Best.empty() || Set.back() < Best.back() ||
            (Set.back() == Best.back() && Set.front() < Best.front())) {
          Best = Set;
        }
      }
    }
  }
  if (Best.empty() || Stopped(o.Stop)) return {};
  const TSetCheck Check(f, o.Stop);
  if (!Check.Holds(std::span<const std::int64_t>(Best))) {
    throw TCheckFailed(Check.Report(std::span<const std::int64_t>(Best)));
  }
  return Best;
}

}  // namespace

std::vector<std::int64_t> SmallestSet(const TFamily& Family, const TExploreOptions& Options) {
  return SmallestAbove(Family, 0, Options);
}

std::vector<std::int64_t> SmallestSetAnywhere(TFamily Family, std::uint64_t Limit,
                                              const TExploreOptions& Options,
                                              const std::function<void(std::uint64_t)>& Bound) {
  // Each bound's search takes up where the last one's ended.
  std::int64_t After = 0;
  for (std::uint64_t Below = 64; Below <= Limit; Below *= 2) {
    if (Bound) Bound(Below);
    Family.Below = Below;
    std::vector<std::int64_t> Set = SmallestAbove(Family, After, Options);
    if (!Set.empty() || Stopped(Options.Stop)) return Set;
    After = std::int64_t(Below) - 1;
  }
  return {};
}

}  // namespace tarnwick
