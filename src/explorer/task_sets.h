// One count task's sets, as the listing, the --distinct count and the search
// for the smallest set take them from the count's kernels.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "count_runs.h"
#include "counter_api.h"

namespace tarnwick::family {

// Receives a set's members, ascending.
using TTakeSet = std::function<void(std::span<const std::int32_t> Set)>;

// A task's sets in ascending lexicographic order, put in order a group at a
// time: those of one second member as the kernels hand them on (see
// TSetSink), all of a task's in sets of two or counted down (few).
class TTaskSets final : public TSetSink {
 public:
  // Hands Task's sets, found with Counter (made for the task's run), to Take;
  // with Distinct only those whose 2^K - 1 means all differ. Once stopped,
  // the rest are not handed on.
  void List(TClassCounter& Counter, const TCountRuns& Runs, const TCountTask& Task, bool Distinct,
            const std::atomic<bool>* Stop, const TTakeSet& Take);

  void Found(std::span<const std::int32_t> Positions) override;

 private:
  std::span<const std::int32_t> Set(std::size_t i) const { return {Sets_.data() + i * K_, K_}; }
  // The sets held, sorted, to Take, and then dropped.
  void Flush();

  const TLayout* Lay_ = nullptr;
  std::int64_t Base_ = 0;
  std::size_t K_ = 1;
  bool Grouped_ = false;  // sets come grouped by their second position
  bool Distinct_ = false;
  const std::atomic<bool>* Stop_ = nullptr;
  const TTakeSet* Take_ = nullptr;
  std::int32_t Second_ = -1;        // the group held
  std::vector<std::int32_t> Sets_;  // K_ members a set
  std::vector<std::uint32_t> Order_;
};

// The count of one task: the kernel's, or for Distinct that of its listing's
// sets whose means differ.
std::uint64_t CountTask(TClassCounter& Counter, const TCountRuns& Runs, const TCountTask& Task,
                        bool Distinct, const std::atomic<bool>* Stop);

}  // namespace tarnwick::family
