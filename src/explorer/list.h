// What listing shares with the memory estimate: its unit of work.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarnwick::family {

// The sets that start with one member; the units are in ascending order of it.
struct TListTask {
  std::uint32_t Class, Index;  // the set's first member
  double Weight;               // a guess at its share of the work
};

}  // namespace tarnwick::family

namespace tarnwick {
struct TFamily;
struct TExploreOptions;
struct TJob;

// Counts Family's sets as the listing finds them, one by one (for Distinct,
// which the count's tables cannot tell).
std::uint64_t CountListed(const TFamily& Family, const TExploreOptions& Options);

namespace family {
struct TGraph;

// The same count in pieces: the listing's tasks, in their order, counted a
// range at a time on the calling thread, so that processes can share them.
class TListedCount {
 public:
  // Builds the pair graphs on Jobs threads; no tasks once stopped.
  TListedCount(const TFamily& Family, int Jobs, const std::atomic<bool>* Stop);
  ~TListedCount();
  std::size_t Tasks() const;
  double Weight(std::size_t Task) const;
  // The job of counting the tasks' sets, each task's count its result; this object stays
  // in use while it runs.
  TJob Job(const std::atomic<bool>* Stop) const;
  // The members after the task's first in its class: what its work grows with.
  std::size_t Left(std::size_t Task) const;
  // The count of the sets of tasks [First, Last); 0 when stopped.
  std::uint64_t Count(std::size_t First, std::size_t Last, const std::atomic<bool>* Stop) const;

 private:
  std::unique_ptr<TGraph> Graph_;
};
}  // namespace family
}  // namespace tarnwick
