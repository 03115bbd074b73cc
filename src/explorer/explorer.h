// The puzzle's whole family: sets of K different D-digit primes in which the
// mean of every subset of two or more members is a whole number that is prime.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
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
// A listed set's members travel in 32 bits (TEmitSet, TFormatSet): a family
// whose sets are listed, or whose smallest set is printed, has every member
// below this.
inline constexpr std::uint64_t MaxListedBelow = std::uint64_t(1) << 31;
static_assert(MaxSize <= MaxReportMembers, "the text form reports every set");

// Receives each set, members ascending; called from one thread, in ascending
// lexicographic order.
using TEmitSet = std::function<void(std::span<const std::int32_t> Set)>;

// Receives the share of the work done so far, from 0 to 1, now and then.
using TProgress = std::function<void(double Done)>;

class TRunner;
class TCheckpoint;

struct TExploreOptions {
  int Jobs = 1;                             // worker threads
  const std::atomic<bool>* Stop = nullptr;  // set to end the search early
  TProgress Progress{};                     // optional
  const char* Kernel = nullptr;             // the count's kernel by name; null: the fastest
  TRunner* Runner = nullptr;  // shares the work among processes (runner.h); null: Jobs threads here
  // Where the count and the smallest set keep their finished work, and resume from; optional.
  TCheckpoint* Checkpoint = nullptr;
};

// The names of the count's kernels this build has and this processor runs,
// fastest first.
std::vector<std::string> CountKernels();

// A set a search found that fails the second, independent check of its
// means: a bug in the search, reported rather than printed. what() says which.
class TCheckFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Emits every set of Family in ascending lexicographic order, whatever Jobs is;
// memory stays bounded however many sets there are. False when stopped early.
// Each set is checked once more before it is emitted: throws TCheckFailed
// when one fails, once the sets before it are emitted.
bool ExploreFamily(const TFamily& Family, const TExploreOptions& Options, const TEmitSet& Emit);

// Appends the text of one set to Out. Each worker thread calls a copy of its
// own, so it may keep state between the sets it is given.
using TFormatSet = std::function<void(std::span<const std::int32_t> Set, std::string& Out)>;

// Receives the text of the sets in their order, in blocks of whole sets of up
// to about WriteBlockBytes; called from one thread.
using TWriteText = std::function<void(std::string_view Text)>;

inline constexpr std::size_t WriteBlockBytes = std::size_t(1) << 17;

// Where a listing that can be taken up again starts, and what it is told as it goes.
struct TListingPlace {
  std::size_t First = 0;  // the first task to list: the text of those before is written
  // Called on the writing thread, now and then and at the end, with a task all of whose
  // predecessors' text has been given to Write: the place to take up from.
  std::function<void(std::size_t Task)> Written;
};

// As ExploreFamily, but the worker threads turn the sets into text with Format,
// so that formatting runs on every core, and Write gets the text in set order.
// Memory stays bounded however much text there is. False when stopped early.
// Place (if given) starts it later and tells it where it is, never past a set
// that fails its check.
bool WriteFamily(const TFamily& Family, const TExploreOptions& Options, const TFormatSet& Format,
                 const TWriteText& Write, const TListingPlace* Place = nullptr);

// Counts the sets of Family; Stopped (if given) tells whether it ended early.
std::uint64_t CountFamily(const TFamily& Family, const TExploreOptions& Options,
                          bool* Stopped = nullptr);

// The set of Family whose largest member is smallest (ties: the first in
// ascending lexicographic order), members ascending; empty when Family has
// none, or when stopped. Progress tells the share of the range searched.
// Throws TCheckFailed as ExploreFamily.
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

}  // namespace tarnwick
