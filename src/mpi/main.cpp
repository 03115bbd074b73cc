// tarnwick-mpi: tarnwick-cli's --count and --smallest across the ranks of
// mpirun. Every rank makes the same plan; rank 0 hands its units out as ranks
// ask for them, so that uneven units balance, and prints the one result. Each
// rank counts a unit on its threads. A rank that fails ends the whole run with
// a message and a non-zero exit: no partial count is ever printed.
#include <mpi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "explorer.h"
#include "options.h"
#include "tarnwick/config.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::cli;

std::atomic<bool> Stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
extern "C" void OnInterrupt(int) {
  Stop = true;
}

enum : int { AskTag = 1, UnitTag = 2 };
constexpr std::int64_t NoUnit = -1;

int Rank = 0, Ranks = 1;

// Ends every rank, with Why on standard error.
[[noreturn]] void Fail(const std::string& Why, int Code = 1) {
  std::fprintf(stderr, "tarnwick-mpi: rank %d of %d: %s\n", Rank, Ranks, Why.c_str());
  std::fflush(stderr);
  MPI_Abort(MPI_COMM_WORLD, Code);
  std::_Exit(Code);
}

// Threads a rank counts on: its share of its machine's cores.
int ThreadsPerRank() {
  MPI_Comm Local;
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &Local);
  int Here = 1;
  MPI_Comm_size(Local, &Here);
  MPI_Comm_free(&Local);
  const int Cores = int(std::max(1u, std::thread::hardware_concurrency()));
  return std::max(1, Cores / Here);
}

// Rank 0: hands out the units, its own threads among the takers, and sums
// what comes back. Other ranks: ask for a unit, count it, send its count with
// the next request, until told there are none left.
std::uint64_t Count(const TCountPlan& Plan, const TExploreOptions& Options) {
  const std::int64_t Units = std::int64_t(Plan.Units());
  if (Rank != 0) {
    std::uint64_t Counted = 0;  // the count of the unit last handed to this rank
    for (;;) {
      MPI_Send(&Counted, 1, MPI_UINT64_T, 0, AskTag, MPI_COMM_WORLD);
      std::int64_t Unit = NoUnit;
      MPI_Recv(&Unit, 1, MPI_INT64_T, 0, UnitTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
      if (Unit == NoUnit) return 0;
      Counted = Plan.Count(std::size_t(Unit), Options);
      if (Stop) Fail("interrupted", 130);
    }
  }
  std::mutex Lock;
  std::int64_t Next = 0;
  const auto Take = [&] {
    std::lock_guard Hold(Lock);
    return Next < Units ? Next++ : NoUnit;
  };
  std::atomic<std::uint64_t> Local{0};
  std::atomic<bool> LocalDone{false};
  std::jthread Worker([&] {
    for (std::int64_t u; (u = Take()) != NoUnit && !Stop;) Local += Plan.Count(std::size_t(u), Options);
    LocalDone = true;
  });
  std::uint64_t Total = 0;
  for (int Open = Ranks - 1; Open > 0;) {
    int Asking = 0;
    MPI_Status Status;
    MPI_Iprobe(MPI_ANY_SOURCE, AskTag, MPI_COMM_WORLD, &Asking, &Status);
    if (!Asking) {  // polled, so that the wait does not take a core from the counting
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    std::uint64_t Counted = 0;
    MPI_Recv(&Counted, 1, MPI_UINT64_T, Status.MPI_SOURCE, AskTag, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
    Total += Counted;
    const std::int64_t Unit = Stop ? NoUnit : Take();
    MPI_Send(&Unit, 1, MPI_INT64_T, Status.MPI_SOURCE, UnitTag, MPI_COMM_WORLD);
    if (Unit == NoUnit) --Open;
  }
  Worker.join();
  if (Stop) Fail("interrupted", 130);
  return Total + Local;
}

}  // namespace

int main(int argc, char* argv[]) {
  int Level = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &Level);
  MPI_Comm_rank(MPI_COMM_WORLD, &Rank);
  MPI_Comm_size(MPI_COMM_WORLD, &Ranks);
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  const TParsed Parsed = ParseOptions({argv + 1, argv + argc});
  const auto Refuse = [](const std::string& Why, int Code) {
    if (Rank == 0) std::fprintf(stderr, "tarnwick-mpi: %s\n", Why.c_str());
    MPI_Finalize();
    return Code;
  };
  if (!Parsed.Options) return Refuse(Parsed.Error, 2);
  const TOptions& o = *Parsed.Options;
  if (o.Version) {
    if (Rank == 0) std::puts("tarnwick-mpi " TARNWICK_VERSION);
    MPI_Finalize();
    return 0;
  }
  if (o.Format != TFormat::Count && !o.Smallest) {
    return Refuse("runs --count and --smallest; tarnwick-cli lists the sets", 2);
  }
  const TExploreOptions Explore{.Jobs = o.Jobs > 0 ? o.Jobs : ThreadsPerRank(), .Stop = &Stop};
  try {
    if (o.Smallest) {
      // The search takes its tasks in order and stops at the first set: rank 0
      // runs it on its threads while the others wait.
      int Found = 1;
      std::string Text;
      if (Rank == 0) {
        const bool Anywhere = !o.Digits && !o.Family.Below;
        const std::uint64_t Searched = SearchedBelow(o, MaxSmallestBelow);
        const std::vector<std::int64_t> Set = Anywhere
                                                  ? SmallestSetAnywhere(o.Family, Searched, Explore)
                                                  : SmallestSet(o.Family, Explore);
        if (Stop) Fail("interrupted", 130);
        Found = !Set.empty();
        if (Found) {
          Text = SmallestText(o, Set);
        } else {
          std::fprintf(stderr, "tarnwick-mpi: %s\n", NoSetMessage(o, Searched, false).c_str());
        }
      }
      MPI_Bcast(&Found, 1, MPI_INT, 0, MPI_COMM_WORLD);
      if (Rank == 0 && Found && std::fputs(Text.c_str(), stdout) < 0) Fail("cannot write");
      if (Rank == 0 && std::fflush(stdout) != 0) Fail("cannot write to standard output");
      MPI_Finalize();
      return Found ? 0 : 1;
    }
    const TCountPlan Plan(o.Family, Explore);
    if (Stop) Fail("interrupted", 130);
    const std::uint64_t n = Count(Plan, Explore);
    if (Rank == 0) {
      if (std::printf("%llu\n", static_cast<unsigned long long>(n)) < 0 || std::fflush(stdout) != 0) {
        Fail("cannot write to standard output");
      }
    }
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  MPI_Finalize();
  return 0;
}
