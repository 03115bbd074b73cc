// The count's speed on a sample of a family's tasks: every Stride-th task on
// one thread, its sum and time, and the whole count's time on one core that
// the sample's share of the tasks' weight gives.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "count_runs.h"
#include "counter_api.h"

int main(int argc, char** argv) {
  using namespace tarnwick;
  using namespace tarnwick::family;
  if (argc < 4) {
    std::fprintf(stderr, "usage: count_sample DIGITS SIZE STRIDE [KERNEL]\n");
    return 2;
  }
  const TFamily f{std::atoi(argv[1]), std::atoi(argv[2])};
  const std::size_t Stride = std::size_t(std::atol(argv[3]));
  const TPrimeTable IsPrime = Sieve(MemberRange(f).Hi);
  TCountRuns Runs = CountRuns(f, IsPrime);
  Runs.MakeTables(IsPrime, 1, nullptr);
  const TCountRun& Run = Runs.Runs[0];
  const auto Counter = ChosenKernel(argc > 4 ? argv[4] : nullptr).MakeCounter(Run.Lay);
  std::uint64_t Count = 0;
  double Weight = 0, All = 0;
  const auto Start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < Runs.Tasks.size(); ++i) {
    const TCountTask& t = Runs.Tasks[i];
    All += t.Weight;
    if (i % Stride != Stride / 2) continue;
    Weight += t.Weight;
    Count += Counter->Run(Run.Classes[t.Class], t.Rho, t.Y, nullptr);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();

  std::printf("%d digits, %d members, every %zu-th of %zu tasks: sum %llu in %.3f s; whole count about %.0f s on one core\n",
              f.Digits, f.Size, Stride, Runs.Tasks.size(), (unsigned long long)Count, s,
              s * All / Weight);
}
