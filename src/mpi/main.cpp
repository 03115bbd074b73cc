// tarnwick-mpi: tarnwick-cli's --count and --smallest across the ranks of
// mpirun. Rank 0's command line decides. Every rank makes the same jobs; rank 0
// hands their tasks out as ranks ask for them (rank_runner.h), gathers the
// results, shows the progress, keeps the checkpoint and prints the one result.
// A rank that fails ends the whole run with a message and a non-zero exit: no
// partial count is ever printed.
#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "checkpoint.h"
#include "explorer.h"
#include "options.h"
#include "progress.h"
#include "rank_runner.h"
#include "results.h"
#include "system_limits.h"
#include "tarnwick/config.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::cli;

std::atomic<bool> Stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
extern "C" void OnStop(int) {
  Stop = true;
}

int Rank = 0, Ranks = 1;
std::vector<int> Pids;  // [rank]: its process, on this machine; 0 elsewhere

// Ends every rank, with Why on standard error.
[[noreturn]] void Fail(const std::string& Why, int Code = 1) {
  std::fprintf(stderr, "tarnwick-mpi: rank %d of %d: %s\n", Rank, Ranks, Why.c_str());
  std::fflush(stderr);
  MPI_Abort(MPI_COMM_WORLD, Code);
  std::_Exit(Code);
}

// Whether the process is gone (or a zombie: ended, not yet reaped).
bool Gone(int Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Skip, State;
  return !(Stat >> Skip >> Skip >> State) || State == "Z" || State == "X";
}

// Why the run stopped. mpirun ends the other ranks with SIGTERM when one is lost, as
// it does when it is interrupted itself: a rank on this machine that is gone tells them
// apart.
[[noreturn]] void Stopped() {
  for (int r = 0; r < Ranks; ++r) {
    if (r != Rank && Pids[std::size_t(r)] != 0 && Gone(Pids[std::size_t(r)])) {
      Fail("rank " + std::to_string(r) + " was lost; run again to go on from the checkpoint, if kept");
    }
  }
  Fail("stopped (interrupted, or mpirun ended the run)", 130);
}

// Threads a rank counts on: its share of its machine's cores, within those its
// affinity mask allows (mpirun binds ranks to a core or a socket unless told
// --bind-to none). Local: the ranks on this machine.
int ThreadsPerRank(int Local) {
  const int Cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const int Share = std::max(1, Cores / Local);
  const int Allowed = CoresAllowed();
  return Allowed > 0 ? std::min(Share, Allowed) : Share;
}

// The ranks on this machine, and each one's process.
int LocalRanks() {
  MPI_Comm Local;
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &Local);
  int Here = 1;
  MPI_Comm_size(Local, &Here);
  // every rank's process id, and 0 for those of other machines
  std::vector<int> Mine(static_cast<std::size_t>(Here)), LocalWorld(static_cast<std::size_t>(Here));
  int Me = Rank;
  MPI_Allgather(&Me, 1, MPI_INT, LocalWorld.data(), 1, MPI_INT, Local);
  const int Pid = int(getpid());
  MPI_Allgather(&Pid, 1, MPI_INT, Mine.data(), 1, MPI_INT, Local);
  MPI_Comm_free(&Local);
  Pids.assign(std::size_t(Ranks), 0);
  for (int i = 0; i < Here; ++i) Pids[std::size_t(LocalWorld[std::size_t(i)])] = Mine[std::size_t(i)];
  return Here;
}

// Text from rank Root to every rank.
std::string Broadcast(std::string Text, int Root = 0) {
  std::uint64_t Size = Text.size();
  MPI_Bcast(&Size, 1, MPI_UINT64_T, Root, MPI_COMM_WORLD);
  Text.resize(Size);
  MPI_Bcast(Text.data(), int(Size), MPI_CHAR, Root, MPI_COMM_WORLD);
  return Text;
}

// Ends every rank with exit code Code once rank 0 has shown Why (when not empty).
int Refuse(const std::string& Why, int Code) {
  if (Rank == 0 && !Why.empty()) std::fprintf(stderr, "tarnwick-mpi: %s\n", Why.c_str());
  MPI_Finalize();
  return Code;
}

const THelp MpiHelp{
    .About =
        "Usage: mpirun [-np N] tarnwick-mpi [--digits D | --below N] --count [OPTION]...\n"
        "  or:  mpirun [-np N] tarnwick-mpi [--digits D | --below N] --smallest [OPTION]...\n"
        "Counts the sets, or finds the smallest set, as tarnwick-cli does, across the\n"
        "ranks of mpirun. Rank 0's options decide; it prints the result, shows the\n"
        "progress and keeps the checkpoint. Listing the sets is tarnwick-cli's. A rank\n"
        "that fails or is lost ends every rank with a message, a non-zero exit and no\n"
        "result.\n",
    .Jobs = "a rank's share\n"
            "                 of its machine's cores, within those its binding allows",
    .Examples =
        "  mpirun -np 4 --bind-to none tarnwick-mpi --digits 6 --size 4 --count\n"
        "                 the sets of four 6-digit primes, on four ranks of this machine\n"
        "  mpirun --hostfile hosts -np 8 --bind-to none tarnwick-mpi --digits 8 --count\n"
        "                 the same for three 8-digit primes, on the machines hosts names\n"
        "  mpirun -np 4 --bind-to none tarnwick-mpi --smallest --size 5 --checkpoint s5\n"
        "                 the smallest set of five primes, kept in s5 to resume from\n",
};

}  // namespace

int main(int argc, char* argv[]) {
  int Level = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &Level);
  MPI_Comm_rank(MPI_COMM_WORLD, &Rank);
  MPI_Comm_size(MPI_COMM_WORLD, &Ranks);
  std::signal(SIGINT, OnStop);
  std::signal(SIGTERM, OnStop);
  std::signal(SIGHUP, OnStop);  // a dropped session

  // Each rank's own command line: a wrong one anywhere ends every rank, with the
  // first such rank's reason shown once. Then rank 0's decides for all.
  std::string Args;
  for (int i = 1; i < argc; ++i) Args += std::string(argv[i]) + '\0';
  const auto Parse = [](const std::string& Joined) {
    std::vector<std::string_view> List;
    for (std::size_t At = 0; At < Joined.size();) {
      const std::size_t End = Joined.find('\0', At);
      List.emplace_back(Joined.data() + At, End - At);
      At = End + 1;
    }
    return ParseOptions(List);
  };
  const TParsed Own = Parse(Args);
  int Wrong = Own.Options ? INT_MAX : Rank, FirstWrong = INT_MAX;
  MPI_Allreduce(&Wrong, &FirstWrong, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
  if (FirstWrong != INT_MAX) {
    const std::string Why = Broadcast(Own.Error, FirstWrong);
    return Refuse((FirstWrong == 0 ? "" : "rank " + std::to_string(FirstWrong) + ": ") + Why +
                      "\nTry 'tarnwick-mpi --help' for more information.",
                  2);
  }
  const std::string Decided = Broadcast(Args);
  int Differs = Decided != Args, AnyDiffers = 0;
  MPI_Allreduce(&Differs, &AnyDiffers, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  const TParsed Parsed = Parse(Decided);
  const TOptions& o = *Parsed.Options;
  if (o.Help || o.Version) {
    if (Rank == 0) {
      std::fputs(o.Help ? HelpText(MpiHelp).c_str()
                        : "tarnwick-mpi " TARNWICK_RELEASE "\n",
                 stdout);
    }
    return Refuse("", std::fflush(stdout) == 0 ? 0 : 1);
  }
  if (o.Format != TFormat::Count && !o.Smallest) {
    return Refuse("runs --count and --smallest; tarnwick-cli lists the sets", 2);
  }
  if (AnyDiffers && Rank == 0) {
    std::fputs("tarnwick-mpi: the ranks were given different arguments: rank 0's decide\n", stderr);
  }

  const int Local = LocalRanks();
  const int Jobs = o.Jobs > 0 ? o.Jobs : ThreadsPerRank(Local);
  // A rank bound to fewer cores than it has threads runs them on those cores only.
  if (const int Allowed = CoresAllowed(); Allowed > 0 && Allowed < Jobs) {
    std::fprintf(stderr,
                 "tarnwick-mpi: rank %d runs %d threads on the %d core%s it is bound to; "
                 "mpirun's --bind-to none lets them spread\n",
                 Rank, Jobs, Allowed, Allowed == 1 ? "" : "s");
  }

  // Rank 0 reads the checkpoint and hands every rank its state, so that all resume alike.
  std::optional<TCheckpoint> Kept;
  if (!o.Checkpoint.empty()) {
    const std::string Run = "tarnwick " TARNWICK_RELEASE " " + RunKey(o);
    std::string Refusal, Bytes;
    if (Rank == 0) {
      try {
        Kept.emplace(o.Checkpoint, Run);
        Bytes = Kept->Bytes();
      } catch (const TCheckpointError& e) {
        Refusal = e.what();
      }
    }
    if (!Broadcast(Refusal).empty()) return Refuse(Refusal, 2);
    Bytes = Broadcast(Bytes);
    if (Rank != 0) Kept.emplace(o.Checkpoint, Run, Bytes, false);
    if (const char* Every = std::getenv("TARNWICK_CHECKPOINT_SECONDS")) {
      Kept->Interval = std::chrono::duration<double>(std::max(0.0, std::atof(Every)));
    }
  }

  TProgressReport Bar(Rank == 0 ? o.Progress : TProgressForm::None);
  mpi::TRankRunner Runner(Rank, Ranks);
  TExploreOptions Explore{.Jobs = Jobs, .Stop = &Stop, .Runner = &Runner,
                          .Checkpoint = Kept ? &*Kept : nullptr};
  if (Rank == 0) Explore.Progress = [&Bar](double Done) { Bar(Done); };
  std::string Text;  // what rank 0 prints
  std::string Bug;   // the report of a set that failed its second check
  int Code = 0;
  try {
    if (o.Smallest) {
      const bool Anywhere = !o.Digits && !o.Family.Below;
      const std::uint64_t Searched = SearchedBelow(o, MaxSmallestBelow);
      const std::vector<std::int64_t> Set =
          Anywhere ? SmallestSetAnywhere(o.Family, Searched, Explore,
                                         [&Bar](std::uint64_t Below) { Bar.Bound(Below); })
                   : SmallestSet(o.Family, Explore);
      if (Stop) Stopped();
      Bar.End(true);
      if (Set.empty()) {
        if (Rank == 0) {
          std::fprintf(stderr, "tarnwick-mpi: %s\n", NoSetMessage(o, Searched, false).c_str());
        }
        Code = 1;
      } else {
        Text = SmallestText(o, Set);
      }
    } else {
      const std::uint64_t n = CountFamily(o.Family, Explore);
      if (Stop) Stopped();
      Bar.End(true);
      Text = std::to_string(n) + "\n";
    }
  } catch (const TCheckFailed& e) {
    Bar.End(false);
    Bug = e.what();
  } catch (const std::exception& e) {
    Fail(e.what(), dynamic_cast<const TCheckpointError*>(&e) ? 2 : 1);
  }
  // Every rank finds the set, and the check fails on each: rank 0 tells the bug once, as
  // tarnwick-cli does, and no rank prints a result.
  int Found = Bug.empty() ? INT_MAX : Rank, FirstFound = INT_MAX;
  MPI_Allreduce(&Found, &FirstFound, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
  if (FirstFound != INT_MAX) return Refuse("internal error: " + Broadcast(Bug, FirstFound), 3);
  if (Rank == 0) {
    std::FILE* To = o.Output.empty() ? stdout : std::fopen(o.Output.c_str(), "wb");
    const std::string Name = o.Output.empty() ? "standard output" : o.Output;
    if (!To || std::fputs(Text.c_str(), To) < 0 || std::fflush(To) != 0 ||
        (To != stdout && std::fclose(To) != 0)) {
      Fail("cannot write to " + Name + ": " + std::strerror(errno));
    }
    if (Kept && !Kept->Error().empty()) {
      std::fprintf(stderr, "tarnwick-mpi: %s\n", Kept->Error().c_str());
      Code = 1;
    }
  }
  MPI_Finalize();
  return Code;
}
