// The family explorer, counting: on one core, on all cores, and the plain way
// (every K-set, as the window's search does it) where that takes under a minute.
#include <chrono>
#include <cstdio>
#include <thread>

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

}  // namespace

int main() {
  const int Cores = int(std::thread::hardware_concurrency());
  std::printf(
      "| digits | size | sets found | 1 core | %d cores | speed-up | plain, 1 core | plain / 1 "
      "core |\n",
      Cores);
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const TFamily f : {TFamily{4, 3}, TFamily{5, 3}, TFamily{6, 3}, TFamily{4, 4}}) {
    std::uint64_t Count = 0, Again = 0;
    const double One = Seconds([&] { Count = CountFamily(f, {.Jobs = 1}); });
    const double All = Seconds([&] { Again = CountFamily(f, {.Jobs = Cores}); });
    std::printf("| %d | %d | %llu%s | %.3f s | %.3f s | %.1f |", f.Digits, f.Size,
                static_cast<unsigned long long>(Count), Again == Count ? "" : " (differs!)", One,
                All, One / All);
    if (Sets(f) < 4e8) {  // about a minute's work for the plain method here
      std::uint64_t Plain = 0;
      const double t = Seconds([&] { Plain = CountFamilyPlainly(f); });
      std::printf(" %.3f s%s | %.0f |\n", t, Plain == Count ? "" : " (differs!)", t / One);
    } else {
      std::printf(" over a minute | - |\n");
    }
    std::fflush(stdout);
  }
}
