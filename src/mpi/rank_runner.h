// The runner's engine across the ranks of mpirun: MPI only carries the tasks
// and their results; the ranks' threads run them as tarnwick-cli's do.
#pragma once

#include <atomic>

#include "runner.h"

namespace tarnwick::mpi {

// Rank 0 hands out pieces of consecutive tasks, in their order, to its own threads and
// to the other ranks as they ask, and gathers every result: Job.Finished and
// Options.Progress are called on rank 0 only. Every rank runs the same jobs in the same
// order; each returns once every piece handed out is done, with rank 0's End.
class TRankRunner final : public TRunner {
 public:
  TRankRunner(int Rank, int Ranks) : Rank_(Rank), Ranks_(Ranks) {}
  bool Run(TJob& Job, const TExploreOptions& Options) override;

 private:
  const int Rank_, Ranks_;
};

}  // namespace tarnwick::mpi
