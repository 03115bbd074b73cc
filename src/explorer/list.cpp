// Listing the family: each class's graph of pairs with a prime mean, and its
// cliques enumerated depth-first, every subset's mean checked as a member joins.
#include "list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "family.h"
#include "ordered_output.h"
#include "task_weight.h"
#include "count_runs.h"
#include "runner.h"

namespace tarnwick {
namespace {

// The primes of one residue class and the upper half of their pair graph:
// row i holds bit j (j > i) when the mean of members i and j is prime. Rows
// are stored from the word holding bit i onwards, which halves the memory.
struct TClass {
  std::vector<std::int32_t> Members;
  std::size_t Words = 0;
  std::vector<std::size_t> RowStart;
  std::unique_ptr<std::uint64_t[]> Bits;  // RowStart.back() words

  std::uint64_t Word(std::size_t Row, std::size_t w) const {
    return Bits[RowStart[Row] + w - Row / 64];
  }
};

}  // namespace

struct family::TGraph {
  TFamily Family;
  TPrimeTable IsPrime;
  std::vector<TClass> Classes;
  std::vector<TListTask> Tasks;  // in ascending order of the first member
  double TotalWeight = 0;
};

namespace {

using family::ClassModulus;
using family::MemberRange;
using family::MeanIsPrime;
using family::ParallelFor;
using family::Sieve;
using family::Stopped;
using family::TGraph;
using family::TListTask;
using family::TPrimeTable;

// Members in each subset mask of a set, for sets of up to MaxSize members;
// std::popcount is a library call on baseline x86-64.
constexpr auto MaskSize = [] {
  std::array<std::uint8_t, 1 << MaxSize> Size{};
  for (std::size_t m = 0; m < Size.size(); ++m) Size[m] = std::uint8_t(std::popcount(m));
  return Size;
}();

// Stops early, with rows left unset, once Stop is set: the search then runs no task.
TGraph BuildGraph(const TFamily& f, int Jobs, const std::atomic<bool>* Stop) {
  TGraph g;
  g.Family = f;
  const auto [Lo, Hi] = MemberRange(f);
  g.IsPrime = Sieve(Hi, Stop);

  // SpecialMember's sets agree modulo SpecialModulus only: they come from a
  // class of their own, of it and the primes of its class whose mean with it
  // is prime, in the place of its class mod L, which holds no other prime.
  const std::int64_t Special = f.Below != 0 ? family::SpecialMember(f.Size) : 0;
  const std::int32_t L = ClassModulus(f);
  std::map<std::int32_t, std::size_t> ClassOf;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Order;  // (class, index) by prime
  Order.reserve(family::PrimesOf(f));  // grown, it would take up to three times as much
  std::size_t SpecialClass = SIZE_MAX;
  for (std::int64_t p = Lo; p <= Hi; ++p) {
    // a hundred million numbers take seconds in a sanitized build: a stop is looked for
    if (p % 65536 == 0 && Stopped(Stop)) break;
    if (!g.IsPrime[std::size_t(p)]) continue;
    if (Special != 0 && p > Special && p % family::SpecialModulus(f) == Special &&
        g.IsPrime[std::size_t((p + Special) / 2)] && SpecialClass != SIZE_MAX) {
      g.Classes[SpecialClass].Members.push_back(std::int32_t(p));
    }
    if (p == Special) {
      SpecialClass = g.Classes.size();
      g.Classes.emplace_back().Members.push_back(std::int32_t(p));
      Order.emplace_back(std::uint32_t(SpecialClass), 0);
      continue;
    }
    auto [It, New] = ClassOf.try_emplace(std::int32_t(p % L), g.Classes.size());
    if (New) g.Classes.emplace_back();
    TClass& c = g.Classes[It->second];
    Order.emplace_back(std::uint32_t(It->second), std::uint32_t(c.Members.size()));
    c.Members.push_back(std::int32_t(p));
  }

  for (TClass& c : g.Classes) {
    if (Stopped(Stop)) break;
    const std::size_t n = c.Members.size();
    c.Words = (n + 63) / 64;
    c.RowStart.resize(n + 1);
    for (std::size_t i = 0; i < n; ++i) c.RowStart[i + 1] = c.RowStart[i] + c.Words - i / 64;
    // Each row is cleared by the thread that fills it: a class's gigabyte cleared on one
    // thread first would take its time, and keep a stop waiting.
    c.Bits = std::make_unique_for_overwrite<std::uint64_t[]>(c.RowStart[n]);
    ParallelFor(n, Jobs, [&](std::size_t i) {
      if (Stopped(Stop)) return;
      std::fill(c.Bits.get() + c.RowStart[i], c.Bits.get() + c.RowStart[i + 1], 0);
      const std::uint64_t a = std::uint64_t(c.Members[i]);
      for (std::size_t j = i + 1; j < n; ++j) {
        if (MeanIsPrime(g.IsPrime, a + std::uint64_t(c.Members[j]), 2)) {
          c.Bits[c.RowStart[i] + j / 64 - i / 64] |= std::uint64_t(1) << (j % 64);
        }
      }
    });
  }

  g.Tasks.reserve(Order.size());
  for (auto [Class, Index] : Order) {
    const std::size_t Rest = g.Classes[Class].Members.size() - Index - 1;
    if (Rest + 1 < std::size_t(f.Size)) continue;
    const double Weight = family::TaskWeight(family::TWork::List, f.Size, double(Rest));
    g.Tasks.push_back({Class, Index, Weight});
    g.TotalWeight += Weight;
  }
  return g;
}

// Depth-first search for the sets that start with one member; one per thread.
class TSearch {
 public:
  explicit TSearch(const TGraph& g) : g_(g), K_(g.Family.Size) {
    Set_.resize(std::size_t(K_));
    Sums_.resize(std::size_t(1) << K_);
  }

  // Calls Found() for every set starting with the task's member, in order.
  template <class F>
  void Run(const TListTask& Task, const std::atomic<bool>* Stop, F&& Found) {
    c_ = &g_.Classes[Task.Class];
    Stop_ = Stop;
    Cand_.assign(std::size_t(K_) * c_->Words, 0);
    Set_[0] = c_->Members[Task.Index];
    Sums_[0] = 0;
    Sums_[1] = Set_[0];
    std::uint64_t* First = &Cand_[0];
    for (std::size_t w = Task.Index / 64; w < c_->Words; ++w) First[w] = c_->Word(Task.Index, w);
    Extend(1, Task.Index / 64, First, Found);
  }

  std::span<const std::int32_t> Set() const { return Set_; }

 private:
  // Do the subsets of the chosen members, with v added as member Depth, keep prime means?
  // Pairs are the graph's business; Sums_ is complete for Depth + 1 members when true.
  bool Fits(int Depth, std::uint64_t v) {
    const std::size_t Bit = std::size_t(1) << Depth;
    for (std::size_t Mask = Bit - 1;; --Mask) {  // the largest subsets first: they fail most
      const std::uint64_t Sum = Sums_[Mask] + v;
      Sums_[Mask | Bit] = Sum;
      const int Count = MaskSize[Mask] + 1;
      if (Count >= 3 && !MeanIsPrime(g_.IsPrime, Sum, Count)) return false;
      if (Mask == 0) return true;
    }
  }

  // The same for the last member, which needs no sums of its own.
  bool FitsLast(int Depth, std::uint64_t v) const {
    for (std::size_t Mask = (std::size_t(1) << Depth) - 1; Mask > 0; --Mask) {
      const int Count = MaskSize[Mask] + 1;
      if (Count >= 3 && !MeanIsPrime(g_.IsPrime, Sums_[Mask] + v, Count)) return false;
    }
    return true;
  }

  template <class F>
  void Extend(int Depth, std::size_t FromWord, const std::uint64_t* Cand, F& Found) {
    const TClass& c = *c_;
    if (Depth + 1 == K_) {
      for (std::size_t w = FromWord; w < c.Words; ++w) {
        for (std::uint64_t Bits = Cand[w]; Bits; Bits &= Bits - 1) {
          const std::int32_t v = c.Members[w * 64 + std::size_t(std::countr_zero(Bits))];
          if (!FitsLast(Depth, std::uint64_t(v))) continue;
          Set_[std::size_t(Depth)] = v;
          if (g_.Family.Distinct && !family::MeansDiffer(std::span<const std::int32_t>(Set_))) continue;
          Found();
        }
      }
      return;
    }
    std::uint64_t* Next = &Cand_[std::size_t(Depth) * c.Words];
    for (std::size_t w = FromWord; w < c.Words; ++w) {
      if (Depth == 1 && Stop_ && Stop_->load(std::memory_order_relaxed)) return;
      for (std::uint64_t Bits = Cand[w]; Bits; Bits &= Bits - 1) {
        const std::size_t j = w * 64 + std::size_t(std::countr_zero(Bits));
        const std::int32_t v = c.Members[j];
        if (!Fits(Depth, std::uint64_t(v))) continue;
        Set_[std::size_t(Depth)] = v;
        bool Any = false;
        for (std::size_t x = j / 64; x < c.Words; ++x) {
          Next[x] = Cand[x] & c.Word(j, x);
          Any |= Next[x] != 0;
        }
        if (Any) Extend(Depth + 1, j / 64, Next, Found);
      }
    }
  }

  const TGraph& g_;
  const int K_;
  const TClass* c_ = nullptr;
  const std::atomic<bool>* Stop_ = nullptr;
  std::vector<std::int32_t> Set_;
  std::vector<std::uint64_t> Sums_;  // [mask]: the sum of the chosen members in mask
  std::vector<std::uint64_t> Cand_;  // a candidate row per depth
};

}  // namespace

bool WriteFamily(const TFamily& Family, const TExploreOptions& Options, const TFormatSet& Formatter,
                 const TWriteText& Write, const TListingPlace* Place) {
  const TGraph g = BuildGraph(Family, Options.Jobs, Options.Stop);
  const int Jobs = std::max(Options.Jobs, 1);
  const std::size_t First = Place ? std::min(Place->First, g.Tasks.size()) : 0;
  // units are the tasks from First on
  std::atomic<std::size_t> Next{0};
  const std::size_t Units = g.Tasks.size() - First;
  family::TOrderedOutput Output(Units, Jobs, Options.Stop);
  double DoneWeight = 0;  // of the tasks written
  for (std::size_t t = 0; t < First; ++t) DoneWeight += g.Tasks[t].Weight;

  const auto Work = [&] {
    TSearch Search(g);
    TFormatSet Format = Formatter;
    std::string Block;
    Output.NewBlock(Block);
    for (std::size_t u; (u = Next.fetch_add(1)) < Units && !Stopped(Options.Stop);) {
      Output.Start(u);
      bool Dropping = false;  // stopped while waiting: the rest of the task is not wanted
      Search.Run(g.Tasks[First + u], Options.Stop, [&] {
        if (Dropping) return;
        Format(Search.Set(), Block);
        if (Block.size() >= WriteBlockBytes) Dropping = !Output.Pass(u, Block);
      });
      Output.Finish(u, Block);
    }
  };
  std::size_t Reported = 0;  // units written
  const auto Report = [&](std::size_t Written, bool Boundary) {
    for (; Reported < Written; ++Reported) DoneWeight += g.Tasks[First + Reported].Weight;
    if (Boundary && Place && Place->Written) Place->Written(First + Written);
    if (Options.Progress && g.TotalWeight > 0) Options.Progress(std::min(1.0, DoneWeight / g.TotalWeight));
  };
  // this thread writes; the others search, at least one
  family::OnThreads(
      Jobs + 1,
      [&](int Thread) {
        if (Thread == 0) {
          Output.Drain(Write, Report);
        } else {
          Work();
        }
      },
      2);
  if (Stopped(Options.Stop)) return false;
  Report(Units, true);  // the last tasks' share too
  return true;
}

std::uint64_t CountListed(const TFamily& Family, const TExploreOptions& Options) {
  const family::TListedCount Listed(Family, Options.Jobs, Options.Stop);
  TJob Job = Listed.Job(Options.Stop);
  return family::RunCount(Job, Options);
}

family::TListedCount::TListedCount(const TFamily& Family, int Jobs, const std::atomic<bool>* Stop)
    : Graph_(std::make_unique<TGraph>(BuildGraph(Family, Jobs, Stop))) {
  if (Stopped(Stop)) Graph_->Tasks.clear();
}

family::TListedCount::~TListedCount() = default;

std::size_t family::TListedCount::Tasks() const {
  return Graph_->Tasks.size();
}

TJob family::TListedCount::Job(const std::atomic<bool>* Stop) const {
  TJob Job;
  Job.Weights.reserve(Graph_->Tasks.size());
  for (const TListTask& t : Graph_->Tasks) Job.Weights.push_back(t.Weight);
  Job.NewWorker = [this, Stop] {
    return [this, Stop, Search = std::make_shared<TSearch>(*Graph_)](std::size_t t) {
      std::int64_t n = 0;
      Search->Run(Graph_->Tasks[t], Stop, [&] { ++n; });
      return n;
    };
  };
  return Job;
}

double family::TListedCount::Weight(std::size_t Task) const {
  return Graph_->Tasks[Task].Weight;
}

std::size_t family::TListedCount::Left(std::size_t Task) const {
  const TListTask& t = Graph_->Tasks[Task];
  return Graph_->Classes[t.Class].Members.size() - t.Index - 1;
}

std::uint64_t family::TListedCount::Count(std::size_t First, std::size_t Last,
                                          const std::atomic<bool>* Stop) const {
  TSearch Search(*Graph_);
  std::uint64_t n = 0;
  for (std::size_t t = First; t < Last && !Stopped(Stop); ++t) {
    Search.Run(Graph_->Tasks[t], Stop, [&] { ++n; });
  }
  return Stopped(Stop) ? 0 : n;
}

bool ExploreFamily(const TFamily& Family, const TExploreOptions& Options, const TEmitSet& Emit) {
  // The sets travel as their members' bytes; a block holds whole sets.
  const std::size_t SetBytes = std::size_t(Family.Size) * sizeof(std::int32_t);
  return WriteFamily(
      Family, Options,
      [](std::span<const std::int32_t> Set, std::string& Out) {
        Out.append(reinterpret_cast<const char*>(Set.data()), Set.size_bytes());
      },
      [&](std::string_view Text) {
        std::array<std::int32_t, MaxSize> Set;
        for (std::size_t i = 0; i + SetBytes <= Text.size(); i += SetBytes) {
          std::memcpy(Set.data(), Text.data() + i, SetBytes);
          Emit({Set.data(), std::size_t(Family.Size)});
        }
      });
}

}  // namespace tarnwick
