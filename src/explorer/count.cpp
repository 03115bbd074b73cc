// Counting a family without listing its sets: a task per first member, handed
// to the threads, each counting with the kernel chosen for this processor.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "brute_force.h"
#include "checkpoint.h"
#include "count_layout.h"
#include "count_runs.h"
#include "counter_api.h"
#include "explorer.h"
#include "family.h"
#include "task_sets.h"
#include "task_weight.h"
#include "runner.h"

namespace tarnwick::family {

void TCountRuns::Add(const TLayout& Lay, const TPrimeTable& IsPrime, std::int64_t Only) {
  const std::uint32_t r = std::uint32_t(Runs.size());
  TCountRun& Run = Runs.emplace_back();
  Run.Lay = Lay;
  std::map<std::int64_t, std::uint32_t> ClassOf;  // by Base
  const auto AddMember = [&](std::int64_t n) {
    const std::int64_t Base = ClassBase(Lay, n);
    auto [It, New] = ClassOf.try_emplace(Base, std::uint32_t(Run.Classes.size()));
    if (New) Run.Classes.emplace_back().Base = Base;
    const std::int64_t x = PositionOf(Lay, Base, n);
    Tasks.push_back({r, It->second, std::int32_t(x % Lay.Q), std::int32_t(x / Lay.Q),
                     TaskWeight(Lay.K, double(Lay.Positions - x))});
  };
  if (Only != 0) return AddMember(Only);
  for (std::int64_t n = Lay.Lo; n <= Lay.Hi; ++n) {
    if (IsPrime[std::size_t(n)]) AddMember(n);
  }
}

bool TCountRuns::MakeTables(const TPrimeTable& IsPrime, int Jobs, const std::atomic<bool>* Stop) {
  std::vector<std::pair<std::size_t, std::size_t>> All;  // (run, class)
  for (std::size_t r = 0; r < Runs.size(); ++r) {
    for (std::size_t c = 0; c < Runs[r].Classes.size(); ++c) All.emplace_back(r, c);
  }
  ParallelFor(All.size(), std::clamp<int>(Jobs, 1, int(std::max<std::size_t>(All.size(), 1))),
              [&](std::size_t i) {
                if (Stopped(Stop)) return;
                TCountRun& Run = Runs[All[i].first];
                TClassTables& c = Run.Classes[All[i].second];
                c = family::MakeTables(Run.Lay, IsPrime, c.Base);
              });
  return !Stopped(Stop);
}

TCountRuns CountRuns(const TFamily& f, const TPrimeTable& IsPrime) {
  TCountRuns Runs;
  Runs.Tasks.reserve(PrimesOf(f));  // grown, it would take up to three times as much
  const auto [Lo, Hi] = MemberRange(f);
  if (f.Below != 0) {
    // Sets whose smallest member is below the blocks' primes: one task each,
    // in their own layout, with only the block primes below that member. A set
    // holding SpecialMember agrees only modulo SpecialModulus.
    for (std::int64_t s = Lo; s < std::min<std::int64_t>(FirstBlockedMember, Hi + 1); ++s) {
      if (!IsPrime[std::size_t(s)]) continue;
      const std::int32_t L = s == SpecialMember(f.Size) ? SpecialModulus(f) : ClassModulus(f);
      Runs.Add(MakeLayout(f.Size, L, s, Hi), IsPrime, s);
    }
  }
  const TLayout Main = MakeLayout(f);
  if (Main.Lo <= Main.Hi) Runs.Add(Main, IsPrime);
  return Runs;
}

TJob CountJob(const TCountRuns& Runs, const TExploreOptions& Options, bool Distinct) {
  TJob Job;
  Job.Weights.reserve(Runs.Tasks.size());
  for (const TCountTask& t : Runs.Tasks) Job.Weights.push_back(t.Weight);
  const TCountKernel& Kernel = ChosenKernel(Options.Kernel);
  Job.NewWorker = [&Runs, &Kernel, Stop = Options.Stop, Distinct] {
    // the kernel's working tables, one per run, kept from task to task
    auto Counters = std::make_shared<std::vector<std::unique_ptr<TClassCounter>>>(Runs.Runs.size());
    return [&Runs, &Kernel, Stop, Distinct, Counters](std::size_t t) {
      const TCountTask& Task = Runs.Tasks[t];
      const TCountRun& Run = Runs.Runs[Task.Run];
      auto& Counter = (*Counters)[Task.Run];
      if (!Counter) Counter = Kernel.MakeCounter(Run.Lay);
      return std::int64_t(CountTask(*Counter, Runs, Task, Distinct, Stop));
    };
  };
  return Job;
}

std::uint64_t RunCount(TJob& Job, const TExploreOptions& Options) {
  std::uint64_t Total = 0;
  TCheckpoint* Kept = Options.Checkpoint;
  if (Kept) {
    Job.Skip = Kept->Tasks(Job.Weights.size());
    Kept->Values.resize(1);
    Total = Kept->Values[0];
  }
  Job.Finished = [&](std::size_t t, std::int64_t n) {
    Total += std::uint64_t(n);
    if (!Kept) return;
    Kept->Done[t] = true;
    Kept->Values[0] = Total;
    Kept->SaveIfDue();
  };
  if (!RunJob(Job, Options)) {
    if (Kept) Kept->SaveQuietly();
    return 0;
  }
  if (Kept) {
    Kept->Finished = true;
    Kept->SaveQuietly();
  }
  return Total;
}

std::uint64_t RunTasks(const TCountRuns& Runs, const TExploreOptions& Options, bool Distinct) {
  TJob Job = CountJob(Runs, Options, Distinct);
  return RunCount(Job, Options);
}

}  // namespace tarnwick::family

namespace tarnwick {

std::uint64_t CountFamily(const TFamily& Family, const TExploreOptions& Options, bool* WasStopped) {
  const auto Finish = [&](std::uint64_t n) {
    if (WasStopped) *WasStopped = family::Stopped(Options.Stop);
    return n;
  };
  // a finished run's checkpoint holds the answer
  if (Options.Checkpoint && Options.Checkpoint->Finished && !Options.Checkpoint->Values.empty()) {
    return Finish(Options.Checkpoint->Values[0]);
  }
  // four one-digit primes, no classes; every mean must differ: checked set by set
  if (Family.Digits < 2 && Family.Below == 0) return Finish(family::CountEverySet(Family));
  const auto [Lo, Hi] = family::MemberRange(Family);
  const family::TPrimeTable IsPrime = family::Sieve(Hi, Options.Stop);
  if (family::Stopped(Options.Stop)) return Finish(0);
  family::TCountRuns Runs = family::CountRuns(Family, IsPrime);
  if (!Runs.MakeTables(IsPrime, Options.Jobs, Options.Stop)) return Finish(0);
  return Finish(family::RunTasks(Runs, Options, Family.Distinct));
}

}  // namespace tarnwick
