/*
 * Turns the positions a kernel finds for one task into sets of members, then hands them on in
 * order or counts them. List sets the state up from the task's run and class and passes itself to
 * the kernel as the sink; Found gathers sets, and Flush filters, sorts and hands on those held.
 * The pointers kept are to the caller's objects, so they serve only while List runs. CountTask
 * needs no order and so holds no sets.
 */
#include "task_sets.h"

#include <algorithm>

#include "family.h"

namespace tarnwick::family {

void TTaskSets::Found(std::span<const std::int32_t> Positions) {
  // A new second position means the held group is complete; it goes out before this set is added,
  // so a group is all that is held at a time.
  if (Grouped_ && Positions[1] != Second_) {
    Flush();
    Second_ = Positions[1];
  }
  // positions ascending are members ascending counted up, descending counted down
  const std::size_t n = Sets_.size();
  Sets_.resize(n + K_);
  for (std::size_t i = 0; i < K_; ++i) {
    // Counted down with K_ = 3, positions 2, 5, 9 are read as 9, 5, 2, which puts the smallest
    // member first.
    const std::int32_t x = Positions[Lay_->Down ? K_ - 1 - i : i];
    Sets_[n + i] = std::int32_t(MemberAt(*Lay_, Base_, x));
  }
}

void TTaskSets::Flush() {
  const std::size_t n = Sets_.size() / K_;
  Order_.clear();
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!Distinct_ || MeansDiffer(Set(i))) Order_.push_back(i);
  }
  // Sorts indices, so the sets themselves stay in place in Sets_.
  std::sort(Order_.begin(), Order_.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto A = Set(a), B = Set(b);
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end());
  });
  for (const std::uint32_t i : Order_) {
    if (Stopped(Stop_)) break;
    (*Take_)(Set(i));
  }
  // Cleared after a stop too, so no set is left for a later group.
  Sets_.clear();
}

void TTaskSets::List(TClassCounter& Counter, const TCountRuns& Runs, const TCountTask& Task,
                     bool Distinct, const std::atomic<bool>* Stop, const TTakeSet& Take) {
  const TCountRun& Run = Runs.Runs[Task.Run];
  Lay_ = &Run.Lay;
  Base_ = Run.Classes[Task.Class].Base;
  K_ = std::size_t(Run.Lay.K);
  // Counted down, the second position belongs to the second largest member, which does not lead
  // the lexicographic order, so the whole task is sorted at once.
  Grouped_ = K_ >= 3 && !Run.Lay.Down;
  Distinct_ = Distinct;
  Stop_ = Stop;
  Take_ = &Take;
  Second_ = -1;
  Sets_.clear();
  Counter.List(Run.Classes[Task.Class], Task.Rho, Task.Y, Stop, *this);
  // No later set comes to push out the last group, and an ungrouped task is handed on only here.
  Flush();
}

namespace {

// Counts a listing's sets whose means differ, as they come.
class TDistinctCount final : public TSetSink {
 public:
  TDistinctCount(const TLayout& Lay, std::int64_t Base) : Lay_(Lay), Base_(Base) {}
  void Found(std::span<const std::int32_t> Positions) override {
    std::array<std::int64_t, MaxSize> Set;
    // Positions are taken as they come, even counted down: whether means differ does not depend on
    // the members' order.
    for (std::size_t i = 0; i < Positions.size(); ++i) Set[i] = MemberAt(Lay_, Base_, Positions[i]);
    n += MeansDiffer(std::span<const std::int64_t>(Set.data(), Positions.size()));
  }
  std::uint64_t n = 0;

 private:
  const TLayout& Lay_;
  const std::int64_t Base_;
};

}  // namespace

std::uint64_t CountTask(TClassCounter& Counter, const TCountRuns& Runs, const TCountTask& Task,
                        bool Distinct, const std::atomic<bool>* Stop) {
  const TCountRun& Run = Runs.Runs[Task.Run];
  const TClassTables& c = Run.Classes[Task.Class];
  if (!Distinct) return Counter.Run(c, Task.Rho, Task.Y, Stop);
  TDistinctCount Count(Run.Lay, c.Base);
  Counter.List(c, Task.Rho, Task.Y, Stop, Count);
  return Count.n;
}

}  // namespace tarnwick::family
