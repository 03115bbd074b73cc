// The runner's engine on this process's threads, and the threads themselves.
#include "runner.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "family.h"

namespace tarnwick {

namespace family {

// The pool's jthreads join when it is destroyed, so Work, held by reference, outlives them on the
// normal return and on a throw alike. With Jobs 4 and AtLeast 2, a failure to start thread 1
// throws (1 < 2), while one at thread 2 leaves the loop and the work runs on threads 0 and 1.
void OnThreads(int Jobs, const std::function<void(int)>& Work, int AtLeast) {
  std::vector<std::jthread> Pool;
  Pool.reserve(std::size_t(std::max(Jobs - 1, 0)));
  for (int t = 1; t < Jobs; ++t) {
    try {
      Pool.emplace_back([&Work, t] { Work(t); });
    } catch (const std::system_error&) {
      if (t < std::min(AtLeast, Jobs)) throw;
      break;
    }
  }
  Work(0);
}

void ParallelFor(std::size_t n, int Jobs, const std::function<void(std::size_t)>& Body) {
  std::atomic<std::size_t> Next{0};
  OnThreads(
      std::clamp<int>(Jobs, 1, int(std::max<std::size_t>(n, 1))),
      [&](int) {
        // The atomic add gives each index to one thread, and relaxed order is enough because the
        // counter guards no other data. For n = 0 the clamp leaves one thread, which finds no
        // index to run.
        for (std::size_t i; (i = Next.fetch_add(1, std::memory_order_relaxed)) < n;) Body(i);
      },
      1);
}

}  // namespace family

bool RunJobHere(TJob& Job, const TExploreOptions& Options) {
  using Clock = std::chrono::steady_clock;
  const std::size_t n = Job.Weights.size();
  double Total = 0, Done = 0;  // Done: under Lock
  for (std::size_t t = 0; t < n; ++t) {
    Total += Job.Weights[t];
    if (!Job.Skip.empty() && Job.Skip[t]) Done += Job.Weights[t];
  }
  std::atomic<std::size_t> Next{0};
  std::mutex Lock;
  Clock::time_point Reported = Clock::now();
  // Results go to Finished in small batches, so that the threads seldom meet on the lock.
  struct TResult {
    std::size_t Task;
    std::int64_t Value;
  };
  constexpr std::size_t Batch = 16;
  // Calls Finished under Lock, which is what makes its calls come one at a time. The exchange
  // zeroes the worker's weight, so the next batch does not count it again.
  const auto Hand = [&](std::vector<TResult>& Results, double& Weight) {
    std::lock_guard Hold(Lock);
    for (const TResult& r : Results) Job.Finished(r.Task, r.Value);
    Results.clear();
    Done += std::exchange(Weight, 0.0);
    const Clock::time_point Now = Clock::now();
    if (Options.Progress && Total > 0 && Now - Reported >= std::chrono::milliseconds(50)) {
      Reported = Now;
      Options.Progress(std::min(1.0, Done / Total));
    }
  };
  family::OnThreads(std::max(Options.Jobs, 1), [&](int) {
    const auto Work = Job.NewWorker();
    std::vector<TResult> Results;
    Results.reserve(Batch);
    double Weight = 0;
    for (;;) {
      const std::size_t t = Next.fetch_add(1, std::memory_order_relaxed);
      // Indices are handed out ascending and End only falls, so a worker past either limit can
      // leave for good.
      if (t >= n || t >= Job.End.load() || family::Stopped(Options.Stop)) break;
      if (!Job.Skip.empty() && Job.Skip[t]) continue;
      const std::int64_t Value = Work(t);
      if (family::Stopped(Options.Stop)) break;  // the task may have ended early
      Results.push_back({t, Value});
      Weight += Job.Weights[t];
      // A light task waits for its batch, a heavy one goes at once: with Total 8192, results are
      // handed on at 16 tasks or a weight of 2. When all weights are 0, every result goes singly.
      if (Results.size() == Batch || Weight >= Total / 4096) Hand(Results, Weight);
    }
    if (!Results.empty()) Hand(Results, Weight);
  }, 1);
  // The threads have joined, so Done is read below without Lock.
  if (family::Stopped(Options.Stop)) return false;
  // the share all tasks add up to, less what rounding lost
  if (Options.Progress && Total > 0 && Job.End.load() >= n) Options.Progress(std::min(1.0, Done / Total));
  return true;
}

bool RunJob(TJob& Job, const TExploreOptions& Options) {
  return Options.Runner ? Options.Runner->Run(Job, Options) : RunJobHere(Job, Options);
}

}  // namespace tarnwick
