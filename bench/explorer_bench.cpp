// The family explorer, counting: each row in a process of its own, so that its
// peak memory is its own; against the budget set for it, and the plain way
// (every K-set, as the window's search does it) where that takes under a minute.
// A short row runs several times and shows its median, since one run of a few
// milliseconds on a shared machine says little.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "brute_force.h"
#include "explorer.h"

namespace {

using namespace tarnwick;

template <class F>
double Seconds(F&& Run) {
  const auto Start = std::chrono::steady_clock::now();
  Run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Number of K-sets of the D-digit primes, the plain method's work.
double Sets(const TFamily& f) {
  const double Primes[] = {0, 4, 21, 143, 1061, 8363, 68906};
  double n = Primes[f.Digits], Sets = 1;
  for (int i = 0; i < f.Size; ++i) Sets = Sets * (n - i) / (i + 1);
  return Sets;
}

struct TResult {
  std::uint64_t Count = 0;
  double Seconds = 0;
  long PeakKiB = 0;
  bool Differs = false;
};

// Runs Count() in a child process: what it found, how long it took, its peak memory.
template <class F>
TResult InChild(F&& Count) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return {};
  const pid_t Child = fork();
  if (Child == 0) {
    TResult r;
    r.Seconds = Seconds([&] { r.Count = Count(); });
    const bool Sent = write(Pipe[1], &r, sizeof r) == ssize_t(sizeof r);
    _exit(Sent ? 0 : 1);
  }
  close(Pipe[1]);
  TResult r;
  if (read(Pipe[0], &r, sizeof r) != ssize_t(sizeof r)) r = {};
  close(Pipe[0]);
  int Status = 0;
  rusage Usage{};
  wait4(Child, &Status, 0, &Usage);
  r.PeakKiB = Usage.ru_maxrss;
  return r;
}

// Up to five runs in all, while they take under three seconds: the median time, the
// largest peak memory, and the count (Differs when the runs disagree).
template <class F>
TResult Median(F&& Count) {
  std::vector<TResult> Runs;
  double Spent = 0;
  while (Runs.size() < 5 && Spent < 3) {
    Runs.push_back(InChild(Count));
    Spent += Runs.back().Seconds;
  }
  std::vector<double> Times;
  TResult r = Runs.front();
  for (const TResult& Run : Runs) {
    Times.push_back(Run.Seconds);
    r.PeakKiB = std::max(r.PeakKiB, Run.PeakKiB);
    r.Differs |= Run.Count != r.Count;
  }
  std::sort(Times.begin(), Times.end());
  r.Seconds = Times[Times.size() / 2];
  return r;
}

}  // namespace

int main() {
  const int Cores = int(std::thread::hardware_concurrency());
  struct TRow {
    TFamily Family;
    int Jobs;       // 0: every core
    double Budget;  // seconds, 0: none set
  };
  const TRow Rows[] = {
      {{4, 3}, 1, 0},   {{4, 3}, 0, 0}, {{5, 3}, 1, 0.06}, {{5, 3}, 0, 0},    {{6, 3}, 1, 6},
      {{6, 3}, 0, 0.6}, {{4, 4}, 1, 0}, {{5, 4}, 1, 0},    {{5, 4}, 0, 0.04}, {{6, 4}, 0, 1.5},
      {{6, 5}, 0, 0},   {{6, 6}, 0, 0},
  };
  std::printf(
      "| digits | size | sets found | cores | time (median) | budget |"
      " peak memory | plain, 1 core |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const TRow& Row : Rows) {
    const int Jobs = Row.Jobs ? Row.Jobs : Cores;
    const TResult r = Median([&] { return CountFamily(Row.Family, {.Jobs = Jobs}); });
    std::printf("| %d | %d | %llu%s | %d | %.3f s | ", Row.Family.Digits, Row.Family.Size,
                static_cast<unsigned long long>(r.Count), r.Differs ? " (runs differ!)" : "", Jobs,
                r.Seconds);
    if (Row.Budget > 0) {
      std::printf("%g s%s | ", Row.Budget, r.Seconds <= Row.Budget ? "" : " (over)");
    } else {
      std::printf("- | ");
    }
    std::printf("%.1f MiB |", double(r.PeakKiB) / 1024);
    // 4e8 sets are about a minute's work for the plain method here
    if (Row.Jobs == 1 && Sets(Row.Family) < 4e8) {
      const TResult p = InChild([&] { return family::CountEverySet(Row.Family); });
      std::printf(" %.3f s%s |\n", p.Seconds, p.Count == r.Count ? "" : " (differs!)");
    } else {
      std::printf(" - |\n");
    }
    std::fflush(stdout);
  }

  // Each kernel this processor runs, on the same counts.
  std::printf(
      "\n### The count's kernels\n\nEvery kernel this processor runs, on the same counts;"
      " the first is the one the count takes. No budget.\n\n");
  std::printf("| digits | size | cores |");
  const std::vector<std::string> Kernels = CountKernels();
  for (const std::string& k : Kernels) std::printf(" %s |", k.c_str());
  std::printf("\n|---|---|---|");
  for (std::size_t i = 0; i < Kernels.size(); ++i) std::printf("---|");
  std::printf("\n");
  // (five members: mostly lists of candidates, which the kernels do not read)
  for (const TRow& Row : {TRow{{5, 4}, 1, 0}, TRow{{6, 3}, 0, 0}, TRow{{6, 4}, 0, 0},
                          TRow{{6, 5}, 0, 0}}) {
    const int Jobs = Row.Jobs ? Row.Jobs : Cores;
    std::printf("| %d | %d | %d |", Row.Family.Digits, Row.Family.Size, Jobs);
    for (const std::string& k : Kernels) {
      const TResult r =
          Median([&] { return CountFamily(Row.Family, {.Jobs = Jobs, .Kernel = k.c_str()}); });
      std::printf(" %.3f s |", r.Seconds);
      std::fflush(stdout);
    }
    std::printf("\n");
  }

  // Primes of any size: counts below a bound, and the smallest sets.
  std::printf("\n### Below a bound, and the smallest set among all primes\n\nOn %d cores.\n\n",
              Cores);
  std::printf("| run | result | time (median) | budget | peak memory |\n|---|---|---|---|---|\n");
  const auto Budget = [](double Seconds, double Limit) {
    if (Limit == 0) return std::string("-");
    return std::to_string(int(Limit)) + " s" + (Seconds <= Limit ? "" : " (over)");
  };
  for (const auto& [K, Below] : {std::pair{3, 1000000}, std::pair{4, 1000000}}) {
    const TResult r = Median([&] {
      return CountFamily({.Size = K, .Below = std::uint64_t(Below)}, {.Jobs = Cores});
    });
    std::printf("| %d members below %d, counted | %llu | %.3f s | - | %.1f MiB |\n", K, Below,
                static_cast<unsigned long long>(r.Count), r.Seconds, double(r.PeakKiB) / 1024);
    std::fflush(stdout);
  }
  // (five members: one run of some seconds, within a minute)
  for (const auto& [K, Seconds] : {std::pair{2, 0.0}, std::pair{3, 0.0}, std::pair{4, 0.0},
                                   std::pair{5, 60.0}}) {
    const TResult r = Median([&] {
      // the largest member, as the child's count
      const auto Set = SmallestSetAnywhere({.Size = K}, MaxBelow, {.Jobs = Cores});
      return Set.empty() ? 0 : std::uint64_t(Set.back());
    });
    std::printf("| the smallest set of %d | largest member %llu | %.3f s | %s | %.1f MiB |\n", K,
                static_cast<unsigned long long>(r.Count), r.Seconds,
                Budget(r.Seconds, Seconds).c_str(), double(r.PeakKiB) / 1024);
    std::fflush(stdout);
  }
}
