// The one way the explorer's work runs: a job of weighted tasks, taken in
// ascending order under a stop flag, each finished task's result handed back,
// the share done reported. The engine is this process's threads, or a runner
// that shares the tasks among processes (tarnwick-mpi's ranks).
#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "explorer.h"

namespace tarnwick {

struct TJob {
  TJob() = default;
  TJob(TJob&& o) noexcept
      : Weights(std::move(o.Weights)),
        NewWorker(std::move(o.NewWorker)),
        Finished(std::move(o.Finished)),
        Skip(std::move(o.Skip)),
        End(o.End.load()),
        Ends(o.Ends),
        Pieces(o.Pieces) {}

  std::vector<double> Weights;  // [task]: its share of the work, which progress goes by
  // Makes what runs a task on one thread and gives its result; one per thread, kept from
  // task to task. A task run while the stop is set may give anything: it is not kept.
  std::function<std::function<std::int64_t(std::size_t Task)>()> NewWorker;
  // Each finished task's result, one call at a time (on a shared run, in the process
  // that hands the tasks out), in any order.
  std::function<void(std::size_t Task, std::int64_t Result)> Finished;
  // Tasks finished before (a resumed run): not run again, and counted as done. Empty: none.
  std::vector<bool> Skip;
  // Tasks from End on are not handed out. Workers and Finished may lower it (a scan that
  // has found its answer) when Ends is set; it only ever falls. On a shared run every
  // process then has the same End when Run returns.
  std::atomic<std::size_t> End{SIZE_MAX};
  bool Ends = false;
  // A shared run hands out about this many pieces of consecutive tasks.
  std::size_t Pieces = 4096;

  // Lowers End to at most e.
  void LowerEnd(std::size_t e) {
    for (std::size_t Was = End.load(); e < Was && !End.compare_exchange_weak(Was, e);) {
    }
  }
};

// Shares jobs among processes. Every process of a shared run makes the same jobs in
// the same order.
class TRunner {
 public:
  virtual ~TRunner() = default;
  // Runs the tasks on Options.Jobs threads here and on the other processes; returns once
  // every task handed out is finished (or a stop). False when stopped.
  virtual bool Run(TJob& Job, const TExploreOptions& Options) = 0;
};

// Runs Job on Options.Runner, or else on Options.Jobs threads of this process, and
// reports the weight done through Options.Progress. False when stopped.
bool RunJob(TJob& Job, const TExploreOptions& Options);

// The same on this process's threads only, whatever Options.Runner is.
bool RunJobHere(TJob& Job, const TExploreOptions& Options);

namespace family {

// Runs Work(thread) on Jobs threads, this one among them (thread 0), and returns when
// all are done. Every thread of the explorer and of tarnwick-mpi is started here. When
// the system starts fewer (a limit on processes, or on the address space their stacks
// take), it runs on those, so long as they are at least AtLeast (this one among them):
// else the system's error, once the ones started have ended.
void OnThreads(int Jobs, const std::function<void(int Thread)>& Work, int AtLeast = INT_MAX);

// Runs Body(i) for i in [0, n) on Jobs threads, this one among them.
void ParallelFor(std::size_t n, int Jobs, const std::function<void(std::size_t)>& Body);

}  // namespace family
}  // namespace tarnwick
