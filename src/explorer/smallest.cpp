// The set whose largest member is smallest: the count's tables laid out
// downwards, so that a task counts the sets its member is the largest of, and
// the tasks taken in ascending order of that member until one has a set.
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
#include "checkpoint.h"
#include "runner.h"

namespace tarnwick {
namespace {

using namespace family;

constexpr std::int64_t None = INT64_MAX;

// The modulus every set's members agree modulo, SpecialMember's sets too.
std::int32_t AnySetModulus(const TFamily& f) {
  return f.Below != 0 && SpecialMember(f.Size) != 0 ? SpecialModulus(f) : ClassModulus(f);
}

// The first set in ascending lexicographic order of f's sets of members from
// Lo on whose largest member is B; empty when there is none. Its other members
// are the primes of B's class whose mean with B is prime, and the search runs
// over their pair graph.
std::vector<std::int64_t> FirstSetWithLargest(const TFamily& f, const TPrimeTable& IsPrime,
                                              std::int64_t Lo, std::int64_t B) {
  const std::size_t K = std::size_t(f.Size);
  const std::int32_t L = AnySetModulus(f);
  std::vector<std::int64_t> C;
  for (std::int64_t y = B - (B - Lo) / L * L; y < B; y += L) {
    if (IsPrime[std::size_t(y)] && MeanIsPrime(IsPrime, std::uint64_t(y + B), 2)) C.push_back(y);
  }
  if (C.size() + 1 < K) return {};
  const std::size_t n = C.size(), Words = (n + 63) / 64;
  std::vector<std::uint64_t> Pair(n * Words, 0);  // row i: the j whose mean with i is prime
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (MeanIsPrime(IsPrime, std::uint64_t(C[i] + C[j]), 2)) {
        Pair[i * Words + j / 64] |= std::uint64_t(1) << (j % 64);
        Pair[j * Words + i / 64] |= std::uint64_t(1) << (i % 64);
      }
    }
  }
  // Sums[mask]: the sum of the chosen members in mask, bit 0 being B.
  std::vector<std::uint64_t> Sums(std::size_t(1) << K, 0);
  Sums[1] = std::uint64_t(B);
  std::vector<std::int64_t> Set{B};
  std::vector<std::uint64_t> Cand((K + 1) * Words, ~std::uint64_t(0));
  std::vector<std::int64_t> Found;
  // Members are chosen ascending; Depth members (B among them) are chosen.
  const std::function<bool(std::size_t, std::size_t)> Extend = [&](std::size_t Depth,
                                                                   std::size_t From) {
    const std::uint64_t* Open = &Cand[Depth * Words];
    for (std::size_t i = From; i < n; ++i) {
      if (!(Open[i / 64] >> (i % 64) & 1)) continue;
      const std::uint64_t y = std::uint64_t(C[i]);
      const std::size_t Bit = std::size_t(1) << Depth;
      bool Fits = true;
      for (std::size_t Mask = 0; Fits && Mask < Bit; ++Mask) {
        Sums[Mask | Bit] = Sums[Mask] + y;
        const int Count = std::popcount(Mask) + 1;
        Fits = Count < 3 || MeanIsPrime(IsPrime, Sums[Mask | Bit], Count);
      }
      if (!Fits) continue;
      Set.push_back(std::int64_t(y));
      if (Depth + 1 == K) {
        std::vector<std::int64_t> s(Set.begin() + 1, Set.end());
        s.push_back(B);
        if (!f.Distinct || MeansDiffer(std::span<const std::int64_t>(s))) {
          Found = std::move(s);
          return true;
        }
      } else {
        std::uint64_t* Next = &Cand[(Depth + 1) * Words];
        for (std::size_t w = 0; w < Words; ++w) Next[w] = Open[w] & Pair[i * Words + w];
        if (Extend(Depth + 1, i + 1)) return true;
      }
      Set.pop_back();
    }
    return false;
  };
  Extend(1, 0);
  return Found;
}

// Whether f has a set whose largest member is B (and whose means differ, if asked).
bool HasSetWithLargest(const TFamily& f, const TPrimeTable& IsPrime, std::int64_t Lo,
                       std::int64_t B) {
  return !FirstSetWithLargest(f, IsPrime, Lo, B).empty();
}

// What a checkpoint of the smallest set holds: the bound being searched (0 for a
// fixed family), the largest member below which no set was found in earlier
// bounds, the same for the tasks of this bound's downward scan, then the set once
// the search has finished.
enum : std::size_t { KeptBelow, KeptAfter, KeptScanned, KeptSet };

// The smallest largest member above After of the sets of members from Lay.Lo
// on: a task per member, taken in ascending order; None if there is none.
std::int64_t SearchDownwards(const TFamily& f, const TLayout& Lay, const TPrimeTable& IsPrime,
                             std::int64_t Lo, std::int64_t After, const TExploreOptions& o) {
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
      if (Counter->Run(Runs.Runs[0].Classes[t.Class], t.Rho, t.Y, o.Stop) == 0) return std::int64_t(0);
      if (f.Distinct && !HasSetWithLargest(f, IsPrime, Lo, b)) return std::int64_t(0);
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

// The count of the sets whose smallest member is s and whose members are at
// most H (one task, with s's own layout; see CountRuns).
std::uint64_t CountFrom(const TFamily& f, const TPrimeTable& IsPrime, std::int64_t s,
                        std::int64_t H, const TExploreOptions& o) {
  const std::int32_t L = s == SpecialMember(f.Size) ? SpecialModulus(f) : ClassModulus(f);
  TCountRuns Runs;
  Runs.Add(MakeLayout(f.Size, L, s, H), IsPrime, s);
  if (!Runs.MakeTables(IsPrime, 1, o.Stop)) return 0;
  return RunTasks(Runs, {.Jobs = 1, .Stop = o.Stop, .Kernel = o.Kernel});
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
    if (!f.Distinct || HasSetWithLargest(f, IsPrime, s, Hi)) return Hi;
    Lo = Hi;
    Base = CountFrom(f, IsPrime, s, Lo, o);
  }
  return None;
}

// The smallest set with its largest member above After.
std::vector<std::int64_t> SmallestAbove(const TFamily& f, std::int64_t After,
                                        const TExploreOptions& o) {
  const auto [Lo, Hi] = MemberRange(f);
  if (Hi < Lo) return {};
  const TPrimeTable IsPrime = Sieve(Hi, o.Stop);
  if (Stopped(o.Stop)) return {};
  std::int64_t Best = None;
  if (f.Digits < 2 && f.Below == 0) {  // four primes, no classes: each in turn
    for (std::int64_t b = Lo; b <= Hi && Best == None; ++b) {
      if (b > After && IsPrime[std::size_t(b)] && HasSetWithLargest(f, IsPrime, Lo, b)) Best = b;
    }
  } else {
    const TLayout Lay =
        MakeLayout(f.Size, ClassModulus(f), f.Below ? FirstBlockedMember : Lo, Hi, true);
    if (Lay.Lo <= Lay.Hi) Best = SearchDownwards(f, Lay, IsPrime, Lo, After, o);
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
  }
  if (Best == None || Stopped(o.Stop)) return {};
  return FirstSetWithLargest(f, IsPrime, Lo, Best);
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
