// tarnwick-mpi: tarnwick-cli's --count and --smallest across the ranks of
// mpirun. Every rank makes the same plan; rank 0 hands its units out as ranks
// ask for them, so that uneven units balance, and prints the one result. Each
// rank works on a unit on its threads. A rank that fails ends the whole run with
// a message and a non-zero exit: no partial count is ever printed.
#include <mpi.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "explorer.h"
#include "options.h"
#include "results.h"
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
constexpr std::int64_t NoBound = INT64_MAX;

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

void Lower(std::atomic<std::int64_t>& Value, std::int64_t To) {
  for (std::int64_t Was = Value.load(); To < Was && !Value.compare_exchange_weak(Was, To);) {
  }
}

// One sharing of units among the ranks: what rank 0 hands out, what is made
// of a unit, and what rank 0 makes of the results.
struct TRound {
  // Rank 0: the next unit, or NoUnit from then on.
  std::function<std::int64_t()> Give;
  // Rank 0: a unit's result, from whichever rank.
  std::function<void(std::int64_t Unit, std::int64_t Result)> Gather;
  // Makes what works out a unit's result on one thread; one per thread.
  std::function<std::function<std::int64_t(std::int64_t Unit)>()> NewWorker;
  // Only ever lowered: by Gather on rank 0, by rank 0 in its answers to the
  // other ranks, and by the workers, so that every rank soon knows the lowest.
  std::atomic<std::int64_t> Bound{NoBound};
};

// Rank 0 hands out the units, to its own threads too, and gathers what comes
// back. On the other ranks the main thread keeps Held units per thread, the
// one worked on and the rest ready, so that no thread waits for rank 0's
// answer; each request asks for as many as are missing, and sends the results
// of the units finished since the last. Once rank 0 has none left, the rank
// sends its last results and the round ends. (Only the main thread calls MPI.)
// Every rank returns once every unit handed out is done.
void Share(TRound& Round, int Threads) {
  enum : int { AskTag = 1, UnitTag = 2, LastTag = 3 };
  // A request's round trip took 2 to 4 ms on a loaded machine, longer than
  // many a unit of the smallest set's scan: with one unit ready per thread a
  // rank's threads waited for units 13 to 26% of the time (30 to 70% when a
  // request brought one unit, in the count too). Three ready per thread left
  // them under 1%, but for the first, small bounds of --smallest with no bound
  // (2% of the whole); at the end, rank 0's threads, which hold none, wait at
  // most for three units.
  constexpr int Held = 4;
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<std::int64_t> Ready;  // units handed to this rank, not yet taken
  bool NoMore = false;
  int Busy = 0;
  std::vector<std::int64_t> Done;  // (unit, result) pairs of this rank's, not yet sent
  const auto Take = [&] {          // Lock held
    if (Rank == 0) return Stop ? NoUnit : Round.Give();
    if (Ready.empty()) return NoUnit;
    const std::int64_t u = Ready.front();
    Ready.pop_front();
    return u;
  };
  std::vector<std::jthread> Pool;
  for (int t = 0; t < Threads; ++t) {
    Pool.emplace_back([&] {
      const auto Work = Round.NewWorker();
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
        const std::int64_t r = Work(u);
        Hold.lock();
        if (Rank == 0) {
          Round.Gather(u, r);
        } else {
          Done.insert(Done.end(), {u, r});
        }
        --Busy;
        Changed.notify_all();
      }
    });
  }
  if (Rank == 0) {
    std::vector<std::int64_t> Got, Answer;
    for (int Open = Ranks - 1; Open > 0;) {
      int Asking = 0;
      MPI_Status Status;
      MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &Asking, &Status);
      if (!Asking) {  // polled, so that the wait does not take a core from the work
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      int n = 0;
      MPI_Get_count(&Status, MPI_INT64_T, &n);
      Got.resize(std::size_t(n));
      MPI_Recv(Got.data(), n, MPI_INT64_T, Status.MPI_SOURCE, Status.MPI_TAG, MPI_COMM_WORLD,
               MPI_STATUS_IGNORE);
      {
        std::lock_guard Hold(Lock);
        // a request: the units wanted, then (unit, result) pairs; the last results: pairs
        const std::size_t First = Status.MPI_TAG == LastTag ? 0 : 1;
        for (std::size_t i = First; i + 1 < Got.size(); i += 2) Round.Gather(Got[i], Got[i + 1]);
        if (Status.MPI_TAG == LastTag) {
          --Open;
          continue;
        }
        // the bound, then the units; fewer than wanted: there are no more
        Answer.assign(1, Round.Bound.load());
        for (std::int64_t k = 0; k < Got.at(0); ++k) {
          const std::int64_t u = Take();
          if (u == NoUnit) break;
          Answer.push_back(u);
        }
      }
      MPI_Send(Answer.data(), int(Answer.size()), MPI_INT64_T, Status.MPI_SOURCE, UnitTag,
               MPI_COMM_WORLD);
    }
    Pool.clear();
    if (Stop) Fail("interrupted", 130);
    return;
  }
  std::unique_lock Hold(Lock);
  std::vector<std::int64_t> Ask, Answer;
  while (!NoMore) {
    Changed.wait(Hold, [&] { return int(Ready.size()) + Busy < Held * Threads; });
    const std::int64_t Wanted = Held * Threads - int(Ready.size()) - Busy;
    Ask.assign(1, Wanted);
    Ask.insert(Ask.end(), Done.begin(), Done.end());
    Done.clear();
    Hold.unlock();
    Answer.resize(std::size_t(Wanted) + 1);
    MPI_Send(Ask.data(), int(Ask.size()), MPI_INT64_T, 0, AskTag, MPI_COMM_WORLD);
    MPI_Request Reply;
    MPI_Irecv(Answer.data(), int(Answer.size()), MPI_INT64_T, 0, UnitTag, MPI_COMM_WORLD, &Reply);
    // polled too: a blocking receive spins, taking a core from the threads
    MPI_Status Status;
    for (int Got = 0; MPI_Test(&Reply, &Got, &Status), !Got;) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    int n = 0;
    MPI_Get_count(&Status, MPI_INT64_T, &n);
    Hold.lock();
    Lower(Round.Bound, Answer[0]);
    Ready.insert(Ready.end(), Answer.begin() + 1, Answer.begin() + n);
    NoMore = n - 1 < Wanted;
    Changed.notify_all();
  }
  Hold.unlock();
  Pool.clear();
  if (Stop) Fail("interrupted", 130);
  MPI_Send(Done.data(), int(Done.size()), MPI_INT64_T, 0, LastTag, MPI_COMM_WORLD);
}

// The count: units handed out in their order, their counts summed.
std::uint64_t Count(const TCountPlan& Plan, int Threads) {
  const std::int64_t Units = std::int64_t(Plan.Units());
  std::int64_t Next = 0;
  std::uint64_t Total = 0;
  TRound Round;
  Round.Give = [&] { return Next < Units ? Next++ : NoUnit; };
  Round.Gather = [&](std::int64_t, std::int64_t n) { Total += std::uint64_t(n); };
  Round.NewWorker = [&]() -> std::function<std::int64_t(std::int64_t)> {
    return [Counter = std::make_shared<TCountPlan::TCounter>(Plan)](std::int64_t u) {
      return std::int64_t(Counter->Count(std::size_t(u), &Stop));
    };
  };
  Share(Round, Threads);
  return Total;
}

// The smallest set's scan: rank 0 hands out blocks of consecutive tasks in
// ascending order; a block's result is its first task with a set, or none.
// Once a block has one, the blocks after it are not handed out, and a task
// past the lowest task known to have one is not tried; the round ends when
// every block handed out is done, so every block before the lowest with a set
// has been answered, and that block's task is the answer.
class TSharedScan final : public TTaskScan {
 public:
  explicit TSharedScan(int Threads) : Threads_(Threads) {}

  std::optional<std::size_t> FirstWithSet(const TScanTasks& Tasks) override {
    // Blocks of about a 16384th of the weight: the scan often ends early on,
    // where the tasks are light, and a block's time should still outlast a request.
    std::vector<std::size_t> Starts{0};
    double Total = 0;
    for (const double w : Tasks.Weights) Total += w;
    double Block = 0;
    for (std::size_t t = 0; t < Tasks.Weights.size(); ++t) {
      Block += Tasks.Weights[t];
      if (Block >= Total / 16384) {
        Starts.push_back(t + 1);
        Block = 0;
      }
    }
    if (Starts.back() != Tasks.Weights.size()) Starts.push_back(Tasks.Weights.size());
    const std::int64_t Blocks = std::int64_t(Starts.size() - 1);
    std::int64_t Next = 0, Lowest = Blocks;  // Lowest: the lowest block known to have a set
    TRound Round;
    Round.Give = [&] { return Next < std::min(Blocks, Lowest) ? Next++ : NoUnit; };
    Round.Gather = [&](std::int64_t u, std::int64_t First) {
      if (First == NoBound) return;
      Lowest = std::min(Lowest, u);
      Lower(Round.Bound, First);
    };
    Round.NewWorker = [&]() -> std::function<std::int64_t(std::int64_t)> {
      return [&, HasSet = Tasks.NewTester()](std::int64_t u) {
        for (std::size_t t = Starts[std::size_t(u)]; t < Starts[std::size_t(u) + 1]; ++t) {
          // past a task known to have a set: none of these can come first
          if (std::int64_t(t) >= Round.Bound.load() || Stop) break;
          if (HasSet(t)) {
            Lower(Round.Bound, std::int64_t(t));
            return std::int64_t(t);
          }
        }
        return NoBound;
      };
    };
    Share(Round, Threads_);
    std::int64_t First = Round.Bound.load();
    MPI_Bcast(&First, 1, MPI_INT64_T, 0, MPI_COMM_WORLD);
    if (First == NoBound) return std::nullopt;
    return std::size_t(First);
  }

 private:
  const int Threads_;
};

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
    if (Rank == 0) std::puts("tarnwick-mpi " TARNWICK_RELEASE);
    MPI_Finalize();
    return 0;
  }
  if (o.Format != TFormat::Count && !o.Smallest) {
    return Refuse("runs --count and --smallest; tarnwick-cli lists the sets", 2);
  }
  const TExploreOptions Explore{.Jobs = o.Jobs > 0 ? o.Jobs : ThreadsPerRank(), .Stop = &Stop};
  try {
    if (o.Smallest) {
      // Every rank runs the same search, which hands its scans of the tasks
      // to the ranks' shared one: each rank gets the same set.
      TSharedScan Scan(Explore.Jobs);
      TExploreOptions Shared = Explore;
      Shared.Scan = &Scan;
      const bool Anywhere = !o.Digits && !o.Family.Below;
      const std::uint64_t Searched = SearchedBelow(o, MaxSmallestBelow);
      const std::vector<std::int64_t> Set = Anywhere
                                                ? SmallestSetAnywhere(o.Family, Searched, Shared)
                                                : SmallestSet(o.Family, Shared);
      if (Stop) Fail("interrupted", 130);
      if (Rank == 0) {
        if (Set.empty()) {
          std::fprintf(stderr, "tarnwick-mpi: %s\n", NoSetMessage(o, Searched, false).c_str());
        } else if (std::fputs(SmallestText(o, Set).c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
          Fail("cannot write to standard output");
        }
      }
      MPI_Finalize();
      return Set.empty() ? 1 : 0;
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
