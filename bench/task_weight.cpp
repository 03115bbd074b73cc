// How a first member's work grows with what is left after it: every task of a
// family timed on one thread, and the power of what is left that fits their
// times (the weight the progress bar and the split across machines give a task).
// The count's tasks (left: positions); a listing's and a distinct count's are
// the same tasks.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "count_runs.h"
#include "counter_api.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::family;

void Header() {
  std::printf(
      "| digits | size | tasks | fitted power of what is left | share of the time in the first "
      "tenth of tasks: measured | by that power | by the power K - 1 | the power that gives the "
      "measured share |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
}

// One row of the table: Left[i] and Time[i] of task i.
void Row(const std::string& Label, int K, const std::vector<double>& Left,
         const std::vector<double>& Time) {
  // least squares of log time on log of what is left, over the tasks that take a while
  double n = 0, Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
  for (std::size_t i = 0; i < Time.size(); ++i) {
    if (Time[i] < 2e-6 || Left[i] <= 0) continue;
    const double x = std::log(Left[i]), y = std::log(Time[i]);
    n += 1, Sx += x, Sy += y, Sxx += x * x, Sxy += x * y;
  }
  const double Power = (n * Sxy - Sx * Sy) / (n * Sxx - Sx * Sx);
  // the heaviest tenth: the tasks with the most left
  std::vector<std::size_t> Order(Time.size());
  for (std::size_t i = 0; i < Order.size(); ++i) Order[i] = i;
  std::sort(Order.begin(), Order.end(), [&](auto a, auto b) { return Left[a] > Left[b]; });
  const auto Share = [&](auto Weight) {
    double First = 0, All = 0;
    for (std::size_t i = 0; i < Order.size(); ++i) {
      const double w = Weight(Order[i]);
      All += w;
      if (i < Order.size() / 10) First += w;
    }
    return First / All;
  };
  const double Measured = Share([&](std::size_t i) { return Time[i]; });
  // the fit over every task is pulled by the many light ones, whose times are mostly
  // fixed costs; the bar's share goes by the heavy ones: the power that matches it
  double Lo = 0, Hi = 8;
  while (Hi - Lo > 0.005) {
    const double Mid = (Lo + Hi) / 2;
    (Share([&](std::size_t i) { return std::pow(Left[i], Mid); }) < Measured ? Lo : Hi) = Mid;
  }
  std::printf("| %s | %d | %zu | %.2f | %.2f | %.2f | %.2f | %.2f |\n", Label.c_str(), K,
              Time.size(), Power, Measured,
              Share([&](std::size_t i) { return std::pow(Left[i], Power); }),
              Share([&](std::size_t i) { return std::pow(Left[i], K - 1); }), (Lo + Hi) / 2);
  std::fflush(stdout);
}

template <class F>
double Seconds(F&& Run) {
  const auto Start = std::chrono::steady_clock::now();
  Run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void CountTasks() {
  for (const TFamily f : {TFamily{6, 2}, TFamily{6, 3}, TFamily{6, 4}, TFamily{6, 5}}) {
    const TPrimeTable IsPrime = Sieve(MemberRange(f).Hi);
    TCountRuns Runs = CountRuns(f, IsPrime);
    Runs.MakeTables(IsPrime, 1, nullptr);
    const TCountRun& Run = Runs.Runs[0];
    const auto Counter = ChosenKernel().MakeCounter(Run.Lay);
    std::vector<double> Left, Time;
    for (const TCountTask& t : Runs.Tasks) {
      Time.push_back(Seconds([&] { Counter->Run(Run.Classes[t.Class], t.Rho, t.Y, nullptr); }));
      Left.push_back(double(Run.Lay.Positions) - double(t.Rho + Run.Lay.Q * t.Y));
    }
    Row(std::to_string(f.Digits), f.Size, Left, Time);
  }
}

}  // namespace

int main() {
  Header();
  CountTasks();
  return 0;
}
