// The count's work: its layouts ("runs"), their classes' tables and a task per
// first member, which counting, the search for the smallest set and the split
// across machines share.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "count_layout.h"
#include "explorer.h"
#include "family.h"
#include "runner.h"

namespace tarnwick::family {

struct TCountRun {
  TLayout Lay;
  std::vector<TClassTables> Classes;
};

struct TCountRuns {
  std::vector<TCountRun> Runs;
  std::vector<TCountTask> Tasks;  // in ascending order of their member within each run

  // A run of Lay: its classes, and a task for each member, or only for Only.
  void Add(const TLayout& Lay, const TPrimeTable& IsPrime, std::int64_t Only = 0);
  // Every class's tables, on Jobs threads; false when stopped.
  bool MakeTables(const TPrimeTable& IsPrime, int Jobs, const std::atomic<bool>* Stop);

  // The member a task stands for.
  std::int64_t Member(const TCountTask& t) const {
    const TCountRun& r = Runs[t.Run];
    return MemberAt(r.Lay, r.Classes[t.Class].Base, std::int64_t(t.Rho) + std::int64_t(r.Lay.Q) * t.Y);
  }
};

// The runs that together count Family's sets: below a bound, one for the sets
// of members from FirstBlockedMember on, and one per smaller prime for the sets
// it is the smallest member of (the first run is that of 3).
TCountRuns CountRuns(const TFamily& f, const TPrimeTable& IsPrime);

// The job of Runs' tasks, each giving its count (with Distinct, that of the
// sets whose means all differ): Runs and the kernel stay in use while it runs.
TJob CountJob(const TCountRuns& Runs, const TExploreOptions& Options, bool Distinct = false);

// The sum of a count's job's results, run through RunJob; 0 when stopped. With
// Options.Checkpoint, the tasks it holds as done are skipped and the sum goes on
// from its own, and it is kept as tasks finish.
std::uint64_t RunCount(TJob& Job, const TExploreOptions& Options);

// The sum of every task's count (with Distinct, of the sets whose means all
// differ), on Options.Jobs threads; 0 when stopped.
std::uint64_t RunTasks(const TCountRuns& Runs, const TExploreOptions& Options,
                       bool Distinct = false);

}  // namespace tarnwick::family
