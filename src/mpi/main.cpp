// tarnwick-mpi: tarnwick-cli's --count and --smallest across the ranks of
// mpirun. Every rank makes the same plan; rank 0 hands its units out as ranks
// ask for them, so that uneven units balance, and prints the one result. Each
// rank counts a unit on its threads. A rank that fails ends the whole run with
// a message and a non-zero exit: no partial count is ever printed.
#include <mpi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

// Rank 0 hands out the units, to its own threads too, and sums what comes
// back. On the other ranks the main thread keeps a unit ready for each thread,
// asking rank 0 for one at a time and sending with each request the count of
// the units finished since the last; once rank 0 has none left, the rank sends
// its last count and ends. (Only the main thread calls MPI.)
std::uint64_t Count(const TCountPlan& Plan, int Threads) {
  enum : int { AskTag = 1, UnitTag = 2, LastTag = 3 };
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<std::int64_t> Ready;  // units handed to this rank, not yet taken
  bool NoMore = false;
  int Busy = 0;
  std::uint64_t Counted = 0;  // by this rank's threads, not yet sent
  std::int64_t Next = 0;      // rank 0: the next unit to hand out
  const std::int64_t Units = std::int64_t(Plan.Units());
  const auto Take = [&] {  // Lock held
    if (Rank == 0) return Next < Units && !Stop ? Next++ : NoUnit;
    if (Ready.empty()) return NoUnit;
    const std::int64_t u = Ready.front();
    Ready.pop_front();
    return u;
  };
  std::vector<std::jthread> Pool;
  for (int t = 0; t < Threads; ++t) {
    Pool.emplace_back([&] {
      TCountPlan::TCounter Counter(Plan);
      std::unique_lock Hold(Lock);
      for (;;) {
        Changed.wait(Hold, [&] { return Rank == 0 || !Ready.empty() || NoMore; });
        const std::int64_t u = Take();
        if (u == NoUnit) {
          if (Rank == 0 || NoMore) break;
          continue;
        }
        ++Busy;
        Hold.unlock();
        const std::uint64_t n = Counter.Count(std::size_t(u), &Stop);
        Hold.lock();
        Counted += n;
        --Busy;
        Changed.notify_all();
      }
    });
  }
  if (Rank == 0) {
    std::uint64_t Total = 0;
    for (int Open = Ranks - 1; Open > 0;) {
      int Asking = 0;
      MPI_Status Status;
      MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &Asking, &Status);
      if (!Asking) {  // polled, so that the wait does not take a core from the counting
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      std::uint64_t n = 0;
      MPI_Recv(&n, 1, MPI_UINT64_T, Status.MPI_SOURCE, Status.MPI_TAG, MPI_COMM_WORLD,
               MPI_STATUS_IGNORE);
      Total += n;
      if (Status.MPI_TAG == LastTag) {
        --Open;
        continue;
      }
      std::int64_t u;
      {
        std::lock_guard Hold(Lock);
        u = Take();
      }
      MPI_Send(&u, 1, MPI_INT64_T, Status.MPI_SOURCE, UnitTag, MPI_COMM_WORLD);
    }
    Pool.clear();
    if (Stop) Fail("interrupted", 130);
    return Total + Counted;
  }
  std::unique_lock Hold(Lock);
  while (!NoMore) {
    Changed.wait(Hold, [&] { return int(Ready.size()) + Busy < Threads; });
    const std::uint64_t n = std::exchange(Counted, 0);
    Hold.unlock();
    std::int64_t u = NoUnit;
    MPI_Send(&n, 1, MPI_UINT64_T, 0, AskTag, MPI_COMM_WORLD);
    MPI_Recv(&u, 1, MPI_INT64_T, 0, UnitTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    Hold.lock();
    if (u == NoUnit) {
      NoMore = true;
    } else {
      Ready.push_back(u);
    }
    Changed.notify_all();
  }
  Hold.unlock();
  Pool.clear();
  if (Stop) Fail("interrupted", 130);
  MPI_Send(&Counted, 1, MPI_UINT64_T, 0, LastTag, MPI_COMM_WORLD);
  return 0;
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
    const std::uint64_t n = Count(Plan, Explore.Jobs);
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
