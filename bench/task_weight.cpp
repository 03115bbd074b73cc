// How the count's work per first member grows with the positions after it:
// every task of a family timed on one thread, and the power of the positions
// left that fits their times (the weight the progress bar gives a task).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "count_runs.h"
#include "counter_api.h"

int main() {
  using namespace tarnwick;
  using namespace tarnwick::family;
  std::printf("| digits | size | tasks | fitted power of the positions left | share of the time in the first tenth of tasks: measured | by that power | by the power K - 1 |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const TFamily f : {TFamily{6, 2}, TFamily{6, 3}, TFamily{6, 4}, TFamily{6, 5}}) {
    const TPrimeTable IsPrime = Sieve(MemberRange(f).Hi);
    TCountRuns Runs = CountRuns(f, IsPrime);
    Runs.MakeTables(IsPrime, 1, nullptr);
    const TCountRun& Run = Runs.Runs[0];
    const auto Counter = ChosenKernel().MakeCounter(Run.Lay);
    std::vector<double> Rest, Time;
    for (const TCountTask& t : Runs.Tasks) {
      const auto Start = std::chrono::steady_clock::now();
      Counter->Run(Run.Classes[t.Class], t.Rho, t.Y, nullptr);
      Time.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
      Rest.push_back(double(Run.Lay.Positions) - double(t.Rho + Run.Lay.Q * t.Y));
    }
    // least squares of log time on log positions left, over the tasks that take a while
    double n = 0, Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
    for (std::size_t i = 0; i < Time.size(); ++i) {
      if (Time[i] < 2e-6) continue;
      const double x = std::log(Rest[i]), y = std::log(Time[i]);
      n += 1, Sx += x, Sy += y, Sxx += x * x, Sxy += x * y;
    }
    const double Power = (n * Sxy - Sx * Sy) / (n * Sxx - Sx * Sx);
    // the heaviest tenth: the tasks with the most positions left
    std::vector<std::size_t> Order(Time.size());
    for (std::size_t i = 0; i < Order.size(); ++i) Order[i] = i;
    std::sort(Order.begin(), Order.end(), [&](auto a, auto b) { return Rest[a] > Rest[b]; });
    const auto Share = [&](auto Weight) {
      double First = 0, All = 0;
      for (std::size_t i = 0; i < Order.size(); ++i) {
        const double w = Weight(Order[i]);
        All += w;
        if (i < Order.size() / 10) First += w;
      }
      return First / All;
    };
    std::printf("| %d | %d | %zu | %.2f | %.2f | %.2f | %.2f |\n", f.Digits, f.Size, Time.size(),
                Power, Share([&](std::size_t i) { return Time[i]; }),
                Share([&](std::size_t i) { return std::pow(Rest[i], Power); }),
                Share([&](std::size_t i) { return std::pow(Rest[i], f.Size - 1); }));
    std::fflush(stdout);
  }
}
