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
#include <optional>
#include <vector>

#include "count_layout.h"
#include "count_runs.h"
#include "counter_api.h"
#include "explorer.h"
#include "family.h"
#include "brute_force.h"
#include "checkpoint.h"
#include "runner.h"
#include "set_check.h"
#include "task_sets.h"

namespace tarnwick {
namespace {

using namespace family;

constexpr std::int64_t None = INT64_MAX;

// What a checkpoint of the smallest set holds: the bound being searched (0 for a
// fixed family), the largest member below which no set was found in earlier
// bounds, the same for the tasks of this bound's downward scan, then the set once
// the search has finished.
enum : std::size_t { KeptBelow, KeptAfter, KeptScanned, KeptSet };

// The smallest largest member above After of the sets of members from Lay.Lo
// on: a task per member, taken in ascending order; None if there is none.
std::int64_t SearchDownwards(const TFamily& f, const TLayout& Lay, const TPrimeTable& IsPrime,
                             std::int64_t After, const TExploreOptions& o) {
  TCountRuns Runs;
  Runs.Add(Lay, IsPrime);
  if (!Runs.MakeTables(IsPrime, o.Jobs, o.Stop)) return None;
  TCheckpoint* Kept = o.Checkpoint;
  if (Kept) After = std::max(After, std::int64_t(Kept->Values[KeptScanned]));
  const auto First = std::find_if(Runs.Tasks.begin(), Runs.Tasks.end(),
                                  [&](const TCountTask& t) { return Runs.Member(t) > After; });
  const std::size_t Skip = std::size_t(First - Runs.Tasks.begin());
  const TCountKernel& Kernel = ChosenKernel(o.Kernel);
  TJob Job;
  for (auto t = First; t != Runs.Tasks.end(); ++t) Job.Weights.push_back(t->Weight);
  // the scan often ends early on, where the tasks are light: small pieces
  Job.Pieces = 16384;
  Job.Ends = true;
  Job.NewWorker = [&]() -> std::function<std::int64_t(std::size_t)> {
    return [&, Counter = std::shared_ptr<TClassCounter>(Kernel.MakeCounter(Lay))](std::size_t i) {
      if (i >= Job.End.load()) return std::int64_t(0);  // past a task known to have a set
      const TCountTask& t = Runs.Tasks[Skip + i];
      const std::int64_t b = Runs.Member(t);
      if (o.Progress && i % 64 == 0) o.Progress(double(b - Lay.Lo) / double(Lay.Hi - Lay.Lo + 1));
      if (CountTask(*Counter, Runs, t, f.Distinct, o.Stop) == 0) return std::int64_t(0);
      Job.LowerEnd(i + 1);  // none of the later tasks can come first
      return std::int64_t(1);
    };
  };
  // The checkpoint keeps the member up to which every task is done without a set.
  std::vector<bool> Done(Kept ? Job.Weights.size() : 0);
  std::size_t Scanned = 0;
  Job.Finished = [&](std::size_t i, std::int64_t Found) {
    if (!Kept || Found) return;
    Done[i] = true;
    if (i != Scanned) return;
    while (Scanned < Done.size() && Done[Scanned]) ++Scanned;
    Kept->Values[KeptScanned] = std::uint64_t(Runs.Member(Runs.Tasks[Skip + Scanned - 1]));
    Kept->SaveIfDue();
  };
  TExploreOptions Run = o;
  Run.Progress = nullptr;  // the tasks tell the share of the range above
  if (!RunJob(Job, Run)) {
    if (Kept) Kept->SaveQuietly();
    return None;
  }
  const std::size_t End = Job.End.load();
  if (End > Job.Weights.size()) return None;
  return Runs.Member(Runs.Tasks[Skip + End - 1]);
}

// The run of the sets whose smallest member is s, of members up to H (one
// task, with s's own layout; see CountRuns); no task once stopped.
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

// The first set, in ascending lexicographic order, of Runs' one task whose
// largest member is H (and whose means differ, for Distinct); empty if none.
std::vector<std::int64_t> FirstOfTask(const TFamily& f, const TCountRuns& Runs, std::int64_t H,
                                      const TExploreOptions& o) {
  std::vector<std::int64_t> First;
  if (Runs.Tasks.empty()) return First;
  TTaskSets().List(*ChosenKernel(o.Kernel).MakeCounter(Runs.Runs[0].Lay), Runs, Runs.Tasks[0],
                   f.Distinct, o.Stop, [&](std::span<const std::int32_t> Set) {
                     if (First.empty() && Set.back() == H) First.assign(Set.begin(), Set.end());
                   });
  return First;
}

// The first set whose largest member is B, of members from Lo on: those whose
// smallest member is below the blocks' primes first, in their own layouts,
// then B's own task in the layout counted down.
std::vector<std::int64_t> FirstWithLargest(const TFamily& f, const TPrimeTable& IsPrime,
                                           const TLayout& Down, std::int64_t Lo, std::int64_t B,
                                           const TExploreOptions& o) {
  for (std::int64_t s = Lo; f.Below != 0 && s < std::min(FirstBlockedMember, B); ++s) {
    if (!IsPrime[std::size_t(s)]) continue;
    std::vector<std::int64_t> Set = FirstOfTask(f, RunFrom(f, IsPrime, s, B, o), B, o);
    if (!Set.empty()) return Set;
  }
  if (B < Down.Lo) return {};
  TCountRuns Runs;
  Runs.Add(Down, IsPrime, B);
  if (!Runs.MakeTables(IsPrime, 1, o.Stop)) return {};
  return FirstOfTask(f, Runs, B, o);
}

// The smallest largest member, above After and below Best, of the sets whose
// smallest member is s: where the count of those up to H first grows, found by
// halving; None if there is none.
std::int64_t SearchFrom(const TFamily& f, const TPrimeTable& IsPrime, std::int64_t s,
                        std::int64_t After, std::int64_t Best, const TExploreOptions& o) {
  std::int64_t Lo = std::max(After, s);  // the count up to Lo is Base
  const std::int64_t Top = std::min(Best - 1, std::int64_t(f.Below) - 1);
  if (Top <= Lo) return None;
  std::uint64_t Base = Lo > s ? CountFrom(f, IsPrime, s, Lo, o) : 0;
  while (!Stopped(o.Stop) && CountFrom(f, IsPrime, s, Top, o) > Base) {
    std::int64_t Hi = Top;  // the count up to Hi is above Base
    while (Hi - Lo > 1) {
      const std::int64_t Mid = Lo + (Hi - Lo) / 2;
      (CountFrom(f, IsPrime, s, Mid, o) > Base ? Hi : Lo) = Mid;
    }
    if (!f.Distinct || !FirstOfTask(f, RunFrom(f, IsPrime, s, Hi, o), Hi, o).empty()) return Hi;
    Lo = Hi;
    Base = CountFrom(f, IsPrime, s, Lo, o);
  }
  return None;
}

// The same for families with classes.
std::vector<std::int64_t> SmallestWithClasses(const TFamily& f, std::int64_t After,
                                              const TExploreOptions& o) {
  const auto [Lo, Hi] = MemberRange(f);
  const TPrimeTable IsPrime = Sieve(Hi, o.Stop);
  if (Stopped(o.Stop)) return {};
  std::int64_t Best = None;
  const TLayout Lay =
      MakeLayout(f.Size, ClassModulus(f), f.Below ? FirstBlockedMember : Lo, Hi, true);
  if (Lay.Lo <= Lay.Hi) Best = SearchDownwards(f, Lay, IsPrime, After, o);
  if (f.Below != 0) {
    // the sets whose smallest member is below the blocks' primes
    std::vector<std::int64_t> Small;
    for (std::int64_t s = Lo; s < std::min(FirstBlockedMember, Hi + 1); ++s) {
      if (IsPrime[std::size_t(s)]) Small.push_back(s);
    }
    std::vector<std::int64_t> Found(Small.size(), None);
    ParallelFor(Small.size(), std::max(o.Jobs, 1), [&](std::size_t i) {
      Found[i] = SearchFrom(f, IsPrime, Small[i], After, Best, o);
    });
    for (const std::int64_t b : Found) Best = std::min(Best, b);
  }
  if (Best == None || Stopped(o.Stop)) return {};
  return FirstWithLargest(f, IsPrime, Lay, Lo, Best, o);
}

// The smallest set with its largest member above After, checked once more.
std::vector<std::int64_t> SmallestAbove(const TFamily& f, std::int64_t After,
                                        const TExploreOptions& o) {
  const auto [Lo, Hi] = MemberRange(f);
  if (Hi < Lo) return {};
  std::vector<std::int64_t> Set;
  if (f.Digits < 2 && f.Below == 0) {  // four primes, no classes: every set, in order
    ForEverySet(f, [&](std::span<const std::int64_t> s) {
      if (s.back() > After && (Set.empty() || s.back() < Set.back())) Set.assign(s.begin(), s.end());
    });
  } else {
    Set = SmallestWithClasses(f, After, o);
  }
  if (Set.empty() || Stopped(o.Stop)) return {};
  const TSetCheck Check(f, o.Stop);
  if (!Check.Holds(std::span<const std::int64_t>(Set))) {
    throw TCheckFailed(Check.Report(std::span<const std::int64_t>(Set)));
  }
  return Set;
}

// Keeps Set as the search's answer, when there is a checkpoint; gives Set.
std::vector<std::int64_t> Answer(const TExploreOptions& o, std::vector<std::int64_t> Set) {
  if (TCheckpoint* Kept = o.Checkpoint; Kept && !Stopped(o.Stop)) {
    Kept->Values.resize(KeptSet);
    Kept->Values.insert(Kept->Values.end(), Set.begin(), Set.end());
    Kept->Finished = true;
    Kept->SaveQuietly();
  }
  return Set;
}

// A checkpoint's answer, or none when it has not finished.
std::optional<std::vector<std::int64_t>> KeptAnswer(const TExploreOptions& o) {
  TCheckpoint* Kept = o.Checkpoint;
  if (!Kept) return std::nullopt;
  Kept->Values.resize(std::max<std::size_t>(Kept->Values.size(), KeptSet));
  if (!Kept->Finished) return std::nullopt;
  return std::vector<std::int64_t>(Kept->Values.begin() + KeptSet, Kept->Values.end());
}

}  // namespace

std::vector<std::int64_t> SmallestSet(const TFamily& Family, const TExploreOptions& Options) {
  if (auto Kept = KeptAnswer(Options)) return *Kept;
  return Answer(Options, SmallestAbove(Family, 0, Options));
}

std::vector<std::int64_t> SmallestSetAnywhere(TFamily Family, std::uint64_t Limit,
                                              const TExploreOptions& Options,
                                              const std::function<void(std::uint64_t)>& Bound) {
  if (auto Kept = KeptAnswer(Options)) return *Kept;
  TCheckpoint* Kept = Options.Checkpoint;
  // Each bound's search takes up where the last one's ended.
  std::int64_t After = Kept ? std::int64_t(Kept->Values[KeptAfter]) : 0;
  for (std::uint64_t Below = Kept && Kept->Values[KeptBelow] ? Kept->Values[KeptBelow] : 64;
       Below <= Limit; Below *= 2) {
    if (Bound) Bound(Below);
    if (Kept) Kept->Values[KeptBelow] = Below;
    Family.Below = Below;
    std::vector<std::int64_t> Set = SmallestAbove(Family, After, Options);
    if (Stopped(Options.Stop)) return {};
    if (!Set.empty()) return Answer(Options, std::move(Set));
    After = std::int64_t(Below) - 1;
    if (Kept) {
      Kept->Values[KeptAfter] = std::uint64_t(After);
      Kept->Values[KeptScanned] = 0;  // the next bound's scan starts anew
      Kept->SaveIfDue();
    }
  }
  return Answer(Options, {});
}

}  // namespace tarnwick
