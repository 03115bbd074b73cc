// Counting a family without listing its sets: a task per first member, handed
// to the threads, each counting with the kernel chosen for this processor.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "count_layout.h"
#include "counter_api.h"
#include "explorer.h"
#include "family.h"
#include "work_queue.h"

namespace tarnwick {

using family::TCountTask;

std::uint64_t CountFamily(const TFamily& Family, const TExploreOptions& Options, bool* WasStopped) {
  const auto Stopped = [&] { return family::Stopped(Options.Stop); };
  const auto Finish = [&](std::uint64_t n) {
    if (WasStopped) *WasStopped = Stopped();
    return n;
  };
  if (Family.Digits < 2) return Finish(CountFamilyPlainly(Family));  // four primes, no classes

  const family::TLayout Lay = family::MakeLayout(Family);
  const auto [Lo, Hi] = family::DigitRange(Family.Digits);
  const family::TPrimeTable IsPrime = family::Sieve(Hi, Options.Stop);
  if (Stopped()) return Finish(0);

  // The classes: the residues mod L that D-digit primes take.
  std::vector<family::TClassTables> Classes;
  std::vector<std::int32_t> ClassOf(std::size_t(Lay.L), -1);
  std::vector<TCountTask> Tasks;
  for (std::int32_t n = Lo; n <= Hi; ++n) {
    if (!IsPrime[std::size_t(n)]) continue;
    std::int32_t& Class = ClassOf[std::size_t(n % Lay.L)];
    if (Class < 0) {
      Class = std::int32_t(Classes.size());
      Classes.emplace_back().Base = Lo + ((n - Lo) % Lay.L);
    }
    const std::int32_t x = std::int32_t((n - Classes[std::size_t(Class)].Base) / Lay.L);
    const double Rest = double(Lay.Positions - x);
    Tasks.push_back(
        {std::uint32_t(Class), x % Lay.Q, x / Lay.Q, Family.Size == 2 ? Rest : Rest * Rest});
  }
  // the tables, a class a thread
  family::ParallelFor(Classes.size(), std::min<int>(Options.Jobs, int(Classes.size())),
                      [&](std::size_t i) {
                        if (!Stopped()) Classes[i] = MakeTables(Lay, IsPrime, Classes[i].Base, Hi);
                      });
  if (Stopped()) return Finish(0);
  double TotalWeight = 0;
  for (const TCountTask& t : Tasks) TotalWeight += t.Weight;

  const family::TCountKernel& Kernel = family::ChosenKernel();
  family::TWorkQueue Queue(Tasks.size());
  constexpr double Parts = 1e9;  // DoneWeight's unit: a billionth of the total weight
  std::atomic<std::uint64_t> Total{0};
  std::atomic<std::uint64_t> DoneWeight{0};
  std::size_t Running = std::size_t(std::max(Options.Jobs, 1));
  std::mutex Lock;
  std::condition_variable Finished;
  const auto Work = [&] {
    const auto Counter = Kernel.MakeCounter(Lay);
    std::uint64_t Count = 0;
    double Done = 0;
    while (const auto t = Queue.Next(Options.Stop)) {
      const TCountTask& Task = Tasks[*t];
      Count += Counter->Run(Classes[Task.Class], Task.Rho, Task.Y, Options.Stop);
      Done += Task.Weight;
      if (Done > TotalWeight / 4096) {
        DoneWeight += std::uint64_t(Done / TotalWeight * Parts);
        Done = 0;
      }
    }
    Total += Count;
    std::lock_guard Hold(Lock);
    if (--Running == 0) Finished.notify_all();
  };
  {
    std::vector<std::jthread> Pool;
    for (int t = 0; t < std::max(Options.Jobs, 1); ++t) Pool.emplace_back(Work);
    std::unique_lock Hold(Lock);
    while (!Finished.wait_for(Hold, std::chrono::milliseconds(50), [&] { return Running == 0; })) {
      if (Options.Progress) Options.Progress(std::min(1.0, double(DoneWeight.load()) / Parts));
    }
  }
  return Finish(Total.load());
}

}  // namespace tarnwick
