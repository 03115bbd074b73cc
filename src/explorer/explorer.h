// The puzzle's whole family: sets of K different D-digit primes in which the
// mean of every subset of two or more members is a whole number that is prime.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report.h"

namespace tarnwick {

struct TFamily {
  int Digits = 2;  // D: 1 to MaxDigits
  int Size = 3;    // K: MinSize to MaxSize
  // When not 0, the members are every prime below Below, of any number of
  // digits, instead of the D-digit ones: 3 to MaxBelow counted, to
  // MaxListedBelow when the sets are listed (Distinct is counted as listed).
  std::uint64_t Below = 0;
  // Every one of the 2^K - 1 means, each member its own, a different prime.
  bool Distinct = false;
};

// Sums of six 8-digit members still fit 32 bits; whether a run fits the
// machine's memory is MemoryNeeded's business.
inline constexpr int MaxDigits = 8;
inline constexpr int MinSize = 2;
inline constexpr int MaxSize = 6;
// Positions in a class below it still fit 32 bits; sums of members need 64.
inline constexpr std::uint64_t MaxBelow = std::uint64_t(1) << 32;
// A listed set's members travel in 32 bits (TEmitSet, TFormatSet, the
// listing's pair graph): a family whose sets are listed, or whose smallest set
// is printed, has every member below this.
inline constexpr std::uint64_t MaxListedBelow = std::uint64_t(1) << 31;
static_assert(MaxSize <= MaxReportMembers, "the text form reports every set");

// Receives each set, members ascending; called from one thread, in ascending
// lexicographic order.
using TEmitSet = std::function<void(std::span<const std::int32_t> Set)>;

// Receives the share of the work done so far, from 0 to 1, now and then.
using TProgress = std::function<void(double Done)>;

class TTaskScan;

struct TExploreOptions {
  int Jobs = 1;                             // worker threads
  const std::atomic<bool>* Stop = nullptr;  // set to end the search early
  TProgress Progress{};                     // optional
  const char* Kernel = nullptr;             // the count's kernel by name; null: the fastest
  TTaskScan* Scan = nullptr;  // the smallest set's scan of its tasks; null: on Jobs threads here
};

// The tasks the search for the smallest set takes in ascending order until
// the first that has a set: a task per candidate largest member.
struct TScanTasks {
  std::vector<double> Weights;  // [task]: a guess at its share of the work
  // Makes what tells, on one thread, whether a task has a set; one per thread.
  std::function<std::function<bool(std::size_t Task)>()> NewTester;
};

// Runs that scan: on the caller's threads by default, or shared among
// processes (tarnwick-mpi). Every process of a shared search makes the same
// calls in the same order, and each gets the same answer.
class TTaskScan {
 public:
  virtual ~TTaskScan() = default;
  // The first task that has a set, or none; what it returns once stopped is not read.
  virtual std::optional<std::size_t> FirstWithSet(const TScanTasks& Tasks) = 0;
};

// The names of the count's kernels this build has and this processor runs,
// fastest first.
std::vector<std::string> CountKernels();

// Emits every set of Family in ascending lexicographic order, whatever Jobs is;
// memory stays bounded however many sets there are. False when stopped early.
bool ExploreFamily(const TFamily& Family, const TExploreOptions& Options, const TEmitSet& Emit);

// Appends the text of one set to Out. Each worker thread calls a copy of its
// own, so it may keep state between the sets it is given.
using TFormatSet = std::function<void(std::span<const std::int32_t> Set, std::string& Out)>;

// Receives the text of the sets in their order, in blocks of whole sets of up
// to about WriteBlockBytes; called from one thread.
using TWriteText = std::function<void(std::string_view Text)>;

inline constexpr std::size_t WriteBlockBytes = std::size_t(1) << 17;

// As ExploreFamily, but the worker threads turn the sets into text with Format,
// so that formatting runs on every core, and Write gets the text in set order.
// Memory stays bounded however much text there is. False when stopped early.
bool WriteFamily(const TFamily& Family, const TExploreOptions& Options, const TFormatSet& Format,
                 const TWriteText& Write);

// Counts the sets of Family; Stopped (if given) tells whether it ended early.
std::uint64_t CountFamily(const TFamily& Family, const TExploreOptions& Options,
                          bool* Stopped = nullptr);

// The count of Family split into units of about equal work, made the same in
// every process that makes it, so that processes can share them out (the
// machines of tarnwick-mpi): the counts of all units add up to CountFamily's.
// One-digit families are one unit.
class TCountPlan {
 public:
  // Sieves and builds the tables on Options.Jobs threads; empty once stopped.
  TCountPlan(const TFamily& Family, const TExploreOptions& Options);
  ~TCountPlan();
  std::size_t Units() const;

  // Counts units on the thread that calls it, one after the other; one per
  // thread, kept from unit to unit (it holds the kernel's working tables).
  class TCounter {
   public:
    explicit TCounter(const TCountPlan& Plan);
    ~TCounter();
    // The count of Unit; 0 when stopped.
    std::uint64_t Count(std::size_t Unit, const std::atomic<bool>* Stop = nullptr);

   private:
    struct TData;
    std::unique_ptr<TData> Data_;
  };

 private:
  struct TData;
  std::unique_ptr<TData> Data_;
};

// The set of Family whose largest member is smallest (ties: the first in
// ascending lexicographic order), members ascending; empty when Family has
// none, or when stopped. Progress tells the share of the range searched;
// Options.Scan (if given) scans the tasks.
std::vector<std::int64_t> SmallestSet(const TFamily& Family, const TExploreOptions& Options);

// The same among every prime (Family.Below and Digits are not read): the bound
// doubles from 64 until a set is found below it, or it would pass Limit
// (empty then). Bound (if given) is told each bound as the search reaches it.
std::vector<std::int64_t> SmallestSetAnywhere(TFamily Family, std::uint64_t Limit,
                                              const TExploreOptions& Options,
                                              const std::function<void(std::uint64_t)>& Bound = {});

// Bytes of memory a run on Family with Jobs workers needs at its peak, about:
// counting (Counting) or listing the sets in order (ExploreFamily).
std::uint64_t MemoryNeeded(const TFamily& Family, bool Counting, int Jobs);

// Counts the sets of Family the plain way, trying every set of Size primes.
std::uint64_t CountFamilyPlainly(const TFamily& Family);

}  // namespace tarnwick
