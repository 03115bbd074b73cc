#include "rank_runner.h"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "family.h"

namespace tarnwick::mpi {
namespace {

enum : int { AskTag = 1, PiecesTag = 2, LastTag = 3 };
constexpr std::int64_t None = -1;

// Pieces of about an equal share of the weight, whole tasks in their order: the
// first tasks, the heaviest, are often pieces of their own. [p]: piece p's first task.
std::vector<std::size_t> Pieces(const TJob& Job) {
  double Total = 0;
  for (const double w : Job.Weights) Total += w;
  std::vector<std::size_t> Starts{0};
  double Piece = 0;
  for (std::size_t t = 0; t < Job.Weights.size(); ++t) {
    Piece += Job.Weights[t];
    if (Piece >= Total / double(Job.Pieces)) {
      Starts.push_back(t + 1);
      Piece = 0;
    }
  }
  if (Starts.back() != Job.Weights.size()) Starts.push_back(Job.Weights.size());
  return Starts;
}

}  // namespace

// Only the main thread calls MPI. On the other ranks it keeps Held pieces per thread,
// the one worked on and the rest ready, so that no thread waits for rank 0's answer;
// each request asks for as many as are missing and brings the results since the last.
// Open MPI's blocking calls spin on a core the threads need: the main threads test
// their requests between waits on the threads' condition, which a finished piece or a
// stop ends at once.
bool TRankRunner::Run(TJob& Job, const TExploreOptions& Options) {
  // A request's round trip took 2 to 4 ms on a loaded machine, longer than many a
  // piece of the smallest set's scan: with one piece ready per thread a rank's threads
  // waited 13 to 26% of the time; three ready per thread left them under 1%.
  constexpr int Held = 4;
  const int Threads = std::max(Options.Jobs, 1);
  const std::atomic<bool>* Stop = Options.Stop;
  const std::vector<std::size_t> Starts = Pieces(Job);
  const std::size_t Count = Starts.size() - 1;
  double Total = 0, Done = 0;
  for (std::size_t t = 0; t < Job.Weights.size(); ++t) {
    Total += Job.Weights[t];
    if (!Job.Skip.empty() && Job.Skip[t]) Done += Job.Weights[t];
  }

  std::mutex Lock;
  std::condition_variable Changed;
  std::size_t Next = 0;            // rank 0: the next piece to hand out
  std::deque<std::int64_t> Ready;  // the other ranks: pieces handed here, not yet taken
  bool NoMore = false;
  int Busy = 0;
  std::vector<std::int64_t> Results;  // the other ranks: (task, result) pairs not yet sent
  auto Reported = std::chrono::steady_clock::now();
  const auto Gather = [&](std::size_t t, std::int64_t r) {  // rank 0, Lock held
    Job.Finished(t, r);
    Done += Job.Weights[t];
    if (Options.Progress && Total > 0 &&
        std::chrono::steady_clock::now() - Reported >= std::chrono::milliseconds(50)) {
      Reported = std::chrono::steady_clock::now();
      Options.Progress(std::min(1.0, Done / Total));
    }
  };
  const auto Give = [&]() -> std::int64_t {  // rank 0, Lock held
    for (; Next < Count && !family::Stopped(Stop) && Starts[Next] < Job.End.load(); ++Next) {
      const bool AllDone = !Job.Skip.empty() &&
                           std::all_of(Job.Skip.begin() + std::ptrdiff_t(Starts[Next]),
                                       Job.Skip.begin() + std::ptrdiff_t(Starts[Next + 1]),
                                       [](bool b) { return b; });
      if (!AllDone) return std::int64_t(Next++);
    }
    return None;
  };
  const auto Take = [&]() -> std::int64_t {  // Lock held
    if (Rank_ == 0) return Give();
    if (Ready.empty()) return None;
    const std::int64_t p = Ready.front();
    Ready.pop_front();
    return p;
  };

  family::OnThreads(Threads + 1, [&](int Thread) {
    if (Thread > 0) {  // a worker
      const auto Work = Job.NewWorker();
      std::vector<std::pair<std::size_t, std::int64_t>> Mine;
      std::unique_lock Hold(Lock);
      for (;;) {
        Changed.wait(Hold, [&] { return Rank_ == 0 || !Ready.empty() || NoMore; });
        const std::int64_t p = Take();
        if (p == None) {
          if (Rank_ == 0 || NoMore) break;
          continue;
        }
        ++Busy;
        Hold.unlock();
        Mine.clear();
        for (std::size_t t = Starts[std::size_t(p)]; t < Starts[std::size_t(p) + 1]; ++t) {
          if (t >= Job.End.load() || family::Stopped(Stop)) break;
          if (!Job.Skip.empty() && Job.Skip[t]) continue;
          const std::int64_t r = Work(t);
          if (family::Stopped(Stop)) break;  // the task may have ended early
          Mine.emplace_back(t, r);
        }
        Hold.lock();
        for (const auto& [t, r] : Mine) {
          if (Rank_ == 0) {
            Gather(t, r);
          } else {
            Results.insert(Results.end(), {std::int64_t(t), r});
          }
        }
        --Busy;
        Changed.notify_all();
      }
      return;
    }
    // the main thread: MPI
    std::vector<std::int64_t> Got, Answer;
    if (Rank_ == 0) {
      // once stopped the other ranks are stopping too, or lost: none is waited for
      for (int Open = Ranks_ - 1; Open > 0 && !family::Stopped(Stop);) {
        int Asking = 0;
        MPI_Status Status;
        MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &Asking, &Status);
        if (!Asking) {
          std::unique_lock Hold(Lock);
          Changed.wait_for(Hold, std::chrono::milliseconds(1));
          continue;
        }
        int n = 0;
        MPI_Get_count(&Status, MPI_INT64_T, &n);
        Got.resize(std::size_t(n));
        MPI_Recv(Got.data(), n, MPI_INT64_T, Status.MPI_SOURCE, Status.MPI_TAG, MPI_COMM_WORLD,
                 MPI_STATUS_IGNORE);
        std::unique_lock Hold(Lock);
        // a request: the pieces wanted, the rank's End, then (task, result) pairs;
        // the last results: End and pairs
        const std::size_t First = Status.MPI_TAG == LastTag ? 1 : 2;
        Job.LowerEnd(std::size_t(Got.at(First - 1)));
        for (std::size_t i = First; i + 1 < Got.size(); i += 2) Gather(std::size_t(Got[i]), Got[i + 1]);
        if (Status.MPI_TAG == LastTag) {
          --Open;
          continue;
        }
        // End, then the pieces; fewer than wanted: there are no more
        Answer.assign(1, std::int64_t(std::min<std::size_t>(Job.End.load(), INT64_MAX)));
        for (std::int64_t k = 0; k < Got[0]; ++k) {
          const std::int64_t p = Give();
          if (p == None) break;
          Answer.push_back(p);
        }
        Hold.unlock();
        MPI_Send(Answer.data(), int(Answer.size()), MPI_INT64_T, Status.MPI_SOURCE, PiecesTag,
                 MPI_COMM_WORLD);
      }
      return;
    }
    std::unique_lock Hold(Lock);
    std::vector<std::int64_t> Ask;
    while (!NoMore) {
      Changed.wait(Hold, [&] { return int(Ready.size()) + Busy < Held * Threads; });
      const std::int64_t Wanted = Held * Threads - int(Ready.size()) - Busy;
      Ask.assign({Wanted, std::int64_t(std::min<std::size_t>(Job.End.load(), INT64_MAX))});
      Ask.insert(Ask.end(), Results.begin(), Results.end());
      Results.clear();
      Hold.unlock();
      Answer.resize(std::size_t(Wanted) + 1);
      // a request with many results goes out only once rank 0 takes it: not waited for here
      MPI_Request Requests[2];
      MPI_Isend(Ask.data(), int(Ask.size()), MPI_INT64_T, 0, AskTag, MPI_COMM_WORLD, &Requests[0]);
      MPI_Irecv(Answer.data(), int(Answer.size()), MPI_INT64_T, 0, PiecesTag, MPI_COMM_WORLD,
                &Requests[1]);
      MPI_Status Statuses[2];
      MPI_Status& Status = Statuses[1];
      int Arrived = 0;
      while (MPI_Testall(2, Requests, &Arrived, Statuses), !Arrived && !family::Stopped(Stop)) {
        std::unique_lock Wait(Lock);
        Changed.wait_for(Wait, std::chrono::microseconds(200));
      }
      if (!Arrived) {  // stopped: rank 0 may be gone
        Hold.lock();
        NoMore = true;
        Changed.notify_all();
        Hold.unlock();
        return;
      }
      int n = 0;
      MPI_Get_count(&Status, MPI_INT64_T, &n);
      Hold.lock();
      Job.LowerEnd(std::size_t(Answer[0]));
      Ready.insert(Ready.end(), Answer.begin() + 1, Answer.begin() + n);
      NoMore = n - 1 < Wanted;
      Changed.notify_all();
    }
    // every piece here is done once the workers are: wait for them, then send the rest
    Changed.wait(Hold, [&] { return Busy == 0 && Ready.empty(); });
    Ask.assign(1, std::int64_t(std::min<std::size_t>(Job.End.load(), INT64_MAX)));
    Ask.insert(Ask.end(), Results.begin(), Results.end());
    Results.clear();
    Hold.unlock();
    MPI_Send(Ask.data(), int(Ask.size()), MPI_INT64_T, 0, LastTag, MPI_COMM_WORLD);
  });
  // stopped: a collective would wait for ranks that may be gone
  if (family::Stopped(Stop)) return false;
  if (Job.Ends) {  // rank 0's End for every rank; a count's is never lowered
    std::uint64_t End = std::min<std::size_t>(Job.End.load(), INT64_MAX);
    MPI_Bcast(&End, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
    Job.End = std::size_t(End);
  }
  if (family::Stopped(Stop)) return false;
  if (Rank_ == 0 && Options.Progress && Total > 0 && Job.End.load() >= Job.Weights.size()) {
    Options.Progress(std::min(1.0, Done / Total));
  }
  return true;
}

}  // namespace tarnwick::mpi
