// Listing the family: the count's tasks, each listed by the count's kernels,
// its sets put in order, checked a second time and written in task order.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "brute_force.h"
#include "count_runs.h"
#include "counter_api.h"
#include "explorer.h"
#include "family.h"
#include "ordered_output.h"
#include "runner.h"
#include "set_check.h"
#include "task_sets.h"

namespace tarnwick {
namespace {

using namespace family;

// One-digit families, which have no classes: their few sets found plainly.
bool WritePlainly(const TFamily& f, const TExploreOptions& Options, TFormatSet Format,
                  const TWriteText& Write, const TSetCheck& Check) {
  std::string Text, Failure;
  ForEverySet(f, [&](std::span<const std::int64_t> Set) {
    if (!Failure.empty()) return;
    if (!Check.Holds(Set)) {
      Failure = Check.Report(Set);
      return;
    }
    std::array<std::int32_t, MaxSize> Members;
    std::copy(Set.begin(), Set.end(), Members.begin());
    Format({Members.data(), Set.size()}, Text);
  });
  if (Stopped(Options.Stop)) return false;
  if (!Text.empty()) Write(Text);  // the sets before one that fails, if one does
  if (!Failure.empty()) throw TCheckFailed(Failure);
  if (Options.Progress) Options.Progress(1);
  return !Stopped(Options.Stop);
}

}  // namespace

bool WriteFamily(const TFamily& Family, const TExploreOptions& Options, const TFormatSet& Formatter,
                 const TWriteText& Write, const TListingPlace* Place) {
  const TSetCheck Check(Family, Options.Stop);
  if (Family.Digits < 2 && Family.Below == 0) {
    if (Place && Place->First > 0) return true;  // its one task was written
    const bool Done = WritePlainly(Family, Options, Formatter, Write, Check);
    if (Done && Place && Place->Written) Place->Written(1);
    return Done;
  }
  const TPrimeTable IsPrime = Sieve(MemberRange(Family).Hi, Options.Stop);
  if (Stopped(Options.Stop)) return false;
  TCountRuns Runs = CountRuns(Family, IsPrime);
  if (!Runs.MakeTables(IsPrime, Options.Jobs, Options.Stop)) return false;
  double TotalWeight = 0;
  for (const TCountTask& t : Runs.Tasks) TotalWeight += t.Weight;

  const int Jobs = std::max(Options.Jobs, 1);
  const std::size_t First = Place ? std::min(Place->First, Runs.Tasks.size()) : 0;
  // units are the tasks from First on
  std::atomic<std::size_t> Next{0};
  const std::size_t Units = Runs.Tasks.size() - First;
  // the caller's stop ends the work, or a set that fails the check
  TOrderedOutput Output(Units, Jobs, Options.Stop);
  double DoneWeight = 0;  // of the tasks written
  for (std::size_t t = 0; t < First; ++t) DoneWeight += Runs.Tasks[t].Weight;
  // The first unit with a set that fails the check, and its report: the output
  // ends with the sets before it.
  std::mutex FailureLock;
  std::atomic<std::size_t> Failed{Units};
  std::string Failure;
  const TCountKernel& Kernel = ChosenKernel(Options.Kernel);

  const auto Work = [&] {
    std::vector<std::unique_ptr<TClassCounter>> Counters(Runs.Runs.size());
    TTaskSets Sets;
    TFormatSet Format = Formatter;
    std::string Block;
    Output.NewBlock(Block);
    for (std::size_t u; (u = Next.fetch_add(1)) < Units;) {
      const TCountTask& Task = Runs.Tasks[First + u];
      auto& Counter = Counters[Task.Run];
      if (!Counter) Counter = Kernel.MakeCounter(Runs.Runs[Task.Run].Lay);
      if (!Output.Start(u)) break;  // stopped, or the output ends before it
      bool Dropping = false;  // stopped while waiting: the rest of the task is not wanted
      // The search polls the caller's stop itself, which a signal sets and no one
      // notifies: this worker, back in Output, wakes the threads that wait there.
      Sets.List(*Counter, Runs, Task, Family.Distinct, Options.Stop,
                [&](std::span<const std::int32_t> Set) {
                  if (Dropping) return;
                  if (!Check.Holds(Set)) {
                    {
                      std::lock_guard Hold(FailureLock);
                      if (u < Failed) Failed = u, Failure = Check.Report(Set);
                    }
                    Output.EndBefore(u + 1);  // then this unit's sets before it are its last
                    Dropping = true;
                    return;
                  }
                  Format(Set, Block);
                  if (Block.size() >= WriteBlockBytes) Dropping = !Output.Pass(u, Block);
                });
      Output.Finish(u, Block);
    }
  };
  std::size_t Reported = 0;  // units written
  const auto Report = [&](std::size_t Written, bool Boundary) {
    for (; Reported < Written; ++Reported) DoneWeight += Runs.Tasks[First + Reported].Weight;
    // never a place past a set that failed (its unit is done once the sets before it are
    // written): its failure is known before its unit is done
    if (Boundary && Place && Place->Written && !Output.Stopped() && Written <= Failed) {
      Place->Written(First + Written);
    }
    if (Options.Progress && TotalWeight > 0) Options.Progress(std::min(1.0, DoneWeight / TotalWeight));
  };
  // this thread writes; the others search, at least one
  OnThreads(
      Jobs + 1,
      [&](int Thread) {
        if (Thread == 0) {
          Output.Drain(Write, Report);  // a writer that fails sets the caller's stop
        } else {
          Work();
        }
      },
      2);
  if (!Failure.empty()) throw TCheckFailed(Failure);
  if (Output.Stopped()) return false;
  Report(Units, true);  // the last tasks' share too
  return true;
}

bool ExploreFamily(const TFamily& Family, const TExploreOptions& Options, const TEmitSet& Emit) {
  // The sets travel as their members' bytes; a block holds whole sets.
  const std::size_t SetBytes = std::size_t(Family.Size) * sizeof(std::int32_t);
  return WriteFamily(
      Family, Options,
      [](std::span<const std::int32_t> Set, std::string& Out) {
        Out.append(reinterpret_cast<const char*>(Set.data()), Set.size_bytes());
      },
      [&](std::string_view Text) {
        std::array<std::int32_t, MaxSize> Set;
        for (std::size_t i = 0; i + SetBytes <= Text.size(); i += SetBytes) {
          std::memcpy(Set.data(), Text.data() + i, SetBytes);
          Emit({Set.data(), std::size_t(Family.Size)});
        }
      });
}

}  // namespace tarnwick
