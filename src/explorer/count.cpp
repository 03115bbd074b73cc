// Counting a family without listing its sets: a task per first member, handed
// to the threads, each counting with the kernel chosen for this processor.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "count_layout.h"
#include "count_runs.h"
#include "counter_api.h"
#include "explorer.h"
#include "family.h"
#include "list.h"
#include "task_weight.h"
#include "work_queue.h"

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
                     TaskWeight(TWork::Count, Lay.K, double(Lay.Positions - x))});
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

std::uint64_t RunTasks(const TCountRuns& Runs, const TExploreOptions& Options) {
  const auto Stopped = [&] { return family::Stopped(Options.Stop); };
  double TotalWeight = 0;
  for (const TCountTask& t : Runs.Tasks) TotalWeight += t.Weight;

  const TCountKernel& Kernel = ChosenKernel(Options.Kernel);
  TWorkQueue Queue(Runs.Tasks.size());
  constexpr double Parts = 1e9;  // DoneWeight's unit: a billionth of the total weight
  std::atomic<std::uint64_t> Total{0};
  std::atomic<std::uint64_t> DoneWeight{0};
  const int Jobs = std::max(Options.Jobs, 1);
  int Running = Jobs;
  std::mutex Lock;
  std::condition_variable Finished;
  const auto Work = [&] {
    std::vector<std::unique_ptr<TClassCounter>> Counters(Runs.Runs.size());
    std::uint64_t Count = 0;
    double Done = 0;
    while (const auto t = Queue.Next(Options.Stop)) {
      const TCountTask& Task = Runs.Tasks[*t];
      const TCountRun& Run = Runs.Runs[Task.Run];
      auto& Counter = Counters[Task.Run];
      if (!Counter) Counter = Kernel.MakeCounter(Run.Lay);
      Count += Counter->Run(Run.Classes[Task.Class], Task.Rho, Task.Y, Options.Stop);
      Done += Task.Weight;
      if (Done > TotalWeight / 4096) {
        DoneWeight += std::uint64_t(Done / TotalWeight * Parts);
        Done = 0;
      }
    }
    if (Done > 0) DoneWeight += std::uint64_t(Done / TotalWeight * Parts);
    Total += Count;
    std::lock_guard Hold(Lock);
    if (--Running == 0) Finished.notify_all();
  };
  {
    std::vector<std::jthread> Pool;
    const int Started = StartThreads(Pool, Jobs, Work, 0);
    if (Started == 0) {  // not one more thread: this one does the work, unreported
      Running = 1;
      Work();
    }
    std::unique_lock Hold(Lock);
    if (Started > 0) Running -= Jobs - Started;
    while (!Finished.wait_for(Hold, std::chrono::milliseconds(50), [&] { return Running == 0; })) {
      if (Options.Progress) Options.Progress(std::min(1.0, double(DoneWeight.load()) / Parts));
    }
  }
  // the share all tasks add up to, less what rounding lost
  if (Options.Progress && !Stopped()) {
    Options.Progress(std::min(1.0, double(DoneWeight.load()) / Parts));
  }
  return Stopped() ? 0 : Total.load();
}

}  // namespace tarnwick::family

namespace tarnwick {

std::uint64_t CountFamily(const TFamily& Family, const TExploreOptions& Options, bool* WasStopped) {
  const auto Finish = [&](std::uint64_t n) {
    if (WasStopped) *WasStopped = family::Stopped(Options.Stop);
    return n;
  };
  // four one-digit primes, no classes; every mean must differ: checked set by set
  if (Family.Digits < 2 && Family.Below == 0) return Finish(CountFamilyPlainly(Family));
  if (Family.Distinct) return Finish(CountListed(Family, Options));

  const auto [Lo, Hi] = family::MemberRange(Family);
  const family::TPrimeTable IsPrime = family::Sieve(Hi, Options.Stop);
  if (family::Stopped(Options.Stop)) return Finish(0);
  family::TCountRuns Runs = family::CountRuns(Family, IsPrime);
  if (!Runs.MakeTables(IsPrime, Options.Jobs, Options.Stop)) return Finish(0);
  return Finish(family::RunTasks(Runs, Options));
}

struct TCountPlan::TData {
  TFamily Family;
  TExploreOptions Options;
  bool Whole = false;  // one unit, counted by CountFamily itself
  family::TPrimeTable IsPrime;
  family::TCountRuns Runs;
  std::unique_ptr<family::TListedCount> Listed;  // Distinct: the listing's tasks instead
  std::vector<std::size_t> Starts;  // [u]: unit u's first task; the last is the end

  // Units of about a 4096th of the work each, whole tasks in their order: the
  // first tasks, the heaviest, are often units of their own.
  template <class F>
  void Split(std::size_t Tasks, F&& Weight) {
    double Total = 0;
    for (std::size_t t = 0; t < Tasks; ++t) Total += double(Weight(t));
    double Unit = 0;
    for (std::size_t t = 0; t < Tasks; ++t) {
      Unit += double(Weight(t));
      if (Unit >= Total / 4096) {
        Starts.push_back(t + 1);
        Unit = 0;
      }
    }
    if (Starts.back() != Tasks) Starts.push_back(Tasks);
  }
};

TCountPlan::TCountPlan(const TFamily& Family, const TExploreOptions& Options)
    : Data_(std::make_unique<TData>()) {
  TData& d = *Data_;
  d.Family = Family;
  d.Options = {.Jobs = Options.Jobs, .Kernel = Options.Kernel};
  d.Starts.push_back(0);
  // four one-digit primes, checked set by set: one unit
  if (Family.Digits < 2 && Family.Below == 0) {
    d.Whole = true;
    d.Starts.push_back(1);
    return;
  }
  if (Family.Distinct) {  // counted as listed, in units of the listing's tasks
    d.Listed = std::make_unique<family::TListedCount>(Family, Options.Jobs, Options.Stop);
    d.Split(d.Listed->Tasks(), [&](std::size_t t) { return d.Listed->Weight(t); });
    return;
  }
  d.IsPrime = family::Sieve(family::MemberRange(Family).Hi, Options.Stop);
  if (family::Stopped(Options.Stop)) return;
  d.Runs = family::CountRuns(Family, d.IsPrime);
  if (!d.Runs.MakeTables(d.IsPrime, Options.Jobs, Options.Stop)) return;
  d.Split(d.Runs.Tasks.size(), [&](std::size_t t) { return d.Runs.Tasks[t].Weight; });
}

TCountPlan::~TCountPlan() = default;

std::size_t TCountPlan::Units() const {
  return Data_->Starts.size() - 1;
}

struct TCountPlan::TCounter::TData {
  const TCountPlan::TData& Plan;
  const family::TCountKernel& Kernel;
  std::vector<std::unique_ptr<family::TClassCounter>> Counters;  // [run]
};

TCountPlan::TCounter::TCounter(const TCountPlan& Plan)
    : Data_(new TData{*Plan.Data_, family::ChosenKernel(Plan.Data_->Options.Kernel),
                      std::vector<std::unique_ptr<family::TClassCounter>>(
                          Plan.Data_->Runs.Runs.size())}) {}

TCountPlan::TCounter::~TCounter() = default;

std::uint64_t TCountPlan::TCounter::Count(std::size_t Unit, const std::atomic<bool>* Stop) {
  const TCountPlan::TData& p = Data_->Plan;
  if (p.Whole) {
    TExploreOptions o = p.Options;
    o.Stop = Stop;
    return CountFamily(p.Family, o);
  }
  if (p.Listed) return p.Listed->Count(p.Starts[Unit], p.Starts[Unit + 1], Stop);
  std::uint64_t n = 0;
  for (std::size_t t = p.Starts[Unit]; t < p.Starts[Unit + 1] && !family::Stopped(Stop); ++t) {
    const family::TCountTask& Task = p.Runs.Tasks[t];
    const family::TCountRun& Run = p.Runs.Runs[Task.Run];
    auto& Counter = Data_->Counters[Task.Run];
    if (!Counter) Counter = Data_->Kernel.MakeCounter(Run.Lay);
    n += Counter->Run(Run.Classes[Task.Class], Task.Rho, Task.Y, Stop);
  }
  return family::Stopped(Stop) ? 0 : n;
}

}  // namespace tarnwick
