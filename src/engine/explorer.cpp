#include "explorer.h"

#include "family.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace tarnwick {
namespace {

using family::ClassModulus;
using family::DigitRange;
using family::ParallelFor;
using family::Sieve;
using family::Stopped;
using family::TPrimeTable;

// The primes of one residue class and the upper half of their pair graph:
// row i holds bit j (j > i) when the mean of members i and j is prime. Rows
// are stored from the word holding bit i onwards, which halves the memory.
struct TClass {
  std::vector<std::int32_t> Members;
  std::size_t Words = 0;
  std::vector<std::size_t> RowStart;
  std::vector<std::uint64_t> Bits;

  std::uint64_t Word(std::size_t Row, std::size_t w) const {
    return Bits[RowStart[Row] + w - Row / 64];
  }
};

struct TGraph {
  TFamily Family;
  TPrimeTable IsPrime;
  std::vector<TClass> Classes;
  struct TTask {
    std::uint32_t Class, Index;  // the set's first member
    std::uint64_t Weight;        // a guess at its share of the work
  };
  std::vector<TTask> Tasks;  // in ascending order of the first member
  std::uint64_t TotalWeight = 0;
};

// Members in each subset mask of a set, for sets of up to MaxSize members;
// std::popcount is a library call on baseline x86-64.
constexpr auto MaskSize = [] {
  std::array<std::uint8_t, 1 << MaxSize> Size{};
  for (std::size_t m = 0; m < Size.size(); ++m) Size[m] = std::uint8_t(std::popcount(m));
  return Size;
}();

// Sum / Count is whole and prime. A case per count lets the compiler divide by
// a constant, which the innermost loop of the search depends on.
inline bool MeanIsPrime(const TPrimeTable& IsPrime, std::uint32_t Sum, int Count) {
  const auto Check = [&](std::uint32_t d) { return Sum % d == 0 && IsPrime[Sum / d]; };
  switch (Count) {
    case 2:
      return Check(2);
    case 3:
      return Check(3);
    case 4:
      return Check(4);
    case 5:
      return Check(5);
    case 6:
      return Check(6);
  }
  return Check(std::uint32_t(Count));
}

// Stops early, with rows left empty, once Stop is set: the search then runs no task.
TGraph BuildGraph(const TFamily& f, int Jobs, const std::atomic<bool>* Stop) {
  TGraph g;
  g.Family = f;
  const auto [Lo, Hi] = DigitRange(f.Digits);
  g.IsPrime = Sieve(Hi, Stop);

  const std::int32_t L = ClassModulus(f);
  std::map<std::int32_t, std::size_t> ClassOf;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Order;  // (class, index) by prime
  for (std::int32_t p = Lo; p <= Hi; ++p) {
    if (!g.IsPrime[std::size_t(p)]) continue;
    auto [It, New] = ClassOf.try_emplace(p % L, g.Classes.size());
    if (New) g.Classes.emplace_back();
    TClass& c = g.Classes[It->second];
    Order.emplace_back(std::uint32_t(It->second), std::uint32_t(c.Members.size()));
    c.Members.push_back(p);
  }

  for (TClass& c : g.Classes) {
    if (Stopped(Stop)) break;
    const std::size_t n = c.Members.size();
    c.Words = (n + 63) / 64;
    c.RowStart.resize(n + 1);
    for (std::size_t i = 0; i < n; ++i) c.RowStart[i + 1] = c.RowStart[i] + c.Words - i / 64;
    c.Bits.assign(c.RowStart[n], 0);
    ParallelFor(n, Jobs, [&](std::size_t i) {
      if (Stopped(Stop)) return;
      const std::uint32_t a = std::uint32_t(c.Members[i]);
      for (std::size_t j = i + 1; j < n; ++j) {
        if (MeanIsPrime(g.IsPrime, a + std::uint32_t(c.Members[j]), 2)) {
          c.Bits[c.RowStart[i] + j / 64 - i / 64] |= std::uint64_t(1) << (j % 64);
        }
      }
    });
  }

  for (auto [Class, Index] : Order) {
    const std::uint64_t Rest = g.Classes[Class].Members.size() - Index - 1;
    if (Rest + 1 < std::uint64_t(f.Size)) continue;
    const std::uint64_t Weight = f.Size == 2 ? Rest + 1 : Rest * Rest + 1;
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
  void Run(const TGraph::TTask& Task, const std::atomic<bool>* Stop, F&& Found) {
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
  bool Fits(int Depth, std::uint32_t v) {
    const std::size_t Bit = std::size_t(1) << Depth;
    for (std::size_t Mask = Bit - 1;; --Mask) {  // the largest subsets first: they fail most
      const std::uint32_t Sum = Sums_[Mask] + v;
      Sums_[Mask | Bit] = Sum;
      const int Count = MaskSize[Mask] + 1;
      if (Count >= 3 && !MeanIsPrime(g_.IsPrime, Sum, Count)) return false;
      if (Mask == 0) return true;
    }
  }

  // The same for the last member, which needs no sums of its own.
  bool FitsLast(int Depth, std::uint32_t v) const {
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
          if (!FitsLast(Depth, std::uint32_t(v))) continue;
          Set_[std::size_t(Depth)] = v;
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
        if (!Fits(Depth, std::uint32_t(v))) continue;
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
  std::vector<std::uint32_t> Sums_;  // [mask]: the sum of the chosen members in mask
  std::vector<std::uint64_t> Cand_;  // a candidate row per depth
};

}  // namespace

bool WriteFamily(const TFamily& Family, const TExploreOptions& Options, const TFormatSet& Formatter,
                 const TWriteText& Write) {
  const TGraph g = BuildGraph(Family, Options.Jobs, Options.Stop);
  const int Jobs = std::max(Options.Jobs, 1);
  const auto Stop = [&] { return Stopped(Options.Stop); };

  // Each task's text fills blocks in a slot of a ring; the writing thread takes
  // the slots in task order, so the output is ordered. The oldest task's blocks
  // are written as they fill; the other tasks' wait in their slots, and once
  // the slots hold MaxHeld bytes, the other workers wait for room before they
  // add a block or start a task: memory stays within about MaxHeld bytes and a
  // block per worker, however large one task's output is. The ring is long, so
  // that the workers run on while the writing thread waits for a core.
  const std::size_t Ring = std::size_t(Jobs) * 16;
  const std::size_t MaxHeld = std::size_t(Jobs) * 4 * WriteBlockBytes;
  struct TSlot {
    std::vector<std::string> Blocks;
    bool Done = false;  // the task's last block is in
  };
  std::vector<TSlot> Slots(Ring);
  std::vector<std::string> Spare;  // written full-size blocks, kept for their allocated pages
  std::mutex Lock;
  std::condition_variable Arrived;  // for the writer: the oldest task has news
  std::condition_variable Room;     // for the workers: blocks written, or a slot free
  std::size_t Written = 0;          // tasks wholly handed to Write so far
  std::size_t Held = 0;             // bytes in the slots
  std::size_t Waiting = 0;          // workers waiting on Room
  std::atomic<std::size_t> Next{0};
  std::atomic<std::uint64_t> DoneWeight{0};

  // An empty block from the spares, or a new one; Lock held.
  const auto NewBlock = [&](std::string& Block) {
    if (!Spare.empty()) {
      Block = std::move(Spare.back());
      Spare.pop_back();
    }
    Block.clear();
    Block.reserve(WriteBlockBytes + 8192);  // a set's text seldom overflows the block
  };
  // Waits on Room until Ready() or a stop; Lock held through Hold.
  const auto WaitForRoom = [&](std::unique_lock<std::mutex>& Hold, auto Ready) {
    ++Waiting;
    Room.wait(Hold, [&] { return Ready() || Stop(); });
    --Waiting;
  };

  const auto Work = [&] {
    TSearch Search(g);
    TFormatSet Format = Formatter;
    std::string Block;
    bool Dropping = false;  // stopped while waiting: the rest of the task is not wanted
    {
      std::lock_guard Hold(Lock);
      NewBlock(Block);
    }
    for (std::size_t t; !Stop() && (t = Next.fetch_add(1)) < g.Tasks.size();) {
      TSlot& Slot = Slots[t % Ring];
      {
        std::unique_lock Hold(Lock);
        WaitForRoom(Hold, [&] { return t < Written + Ring && (Held <= MaxHeld || t == Written); });
      }
      Search.Run(g.Tasks[t], Options.Stop, [&] {
        if (Dropping) return;
        Format(Search.Set(), Block);
        if (Block.size() < WriteBlockBytes) return;
        std::unique_lock Hold(Lock);
        Held += Block.size();
        Slot.Blocks.push_back(std::move(Block));
        if (t == Written) Arrived.notify_one();
        WaitForRoom(Hold, [&] { return Held <= MaxHeld || t == Written; });
        Dropping = Stop();
        NewBlock(Block);
      });
      DoneWeight += g.Tasks[t].Weight;
      std::lock_guard Hold(Lock);
      Held += Block.size();
      if (Block.size() >= WriteBlockBytes / 2) {
        Slot.Blocks.push_back(std::move(Block));
        NewBlock(Block);
      } else if (!Block.empty()) {  // a copy of its size: many tasks' ends may wait in the ring
        Slot.Blocks.emplace_back(Block);
        Block.clear();
      }
      Slot.Done = true;
      if (t == Written) Arrived.notify_one();
    }
  };

  std::vector<std::jthread> Pool;
  for (int t = 0; t < Jobs; ++t) Pool.emplace_back(Work);
  std::vector<std::string> Taken;
  auto Reported = std::chrono::steady_clock::now();
  while (Written < g.Tasks.size() && !Stop()) {
    {
      std::unique_lock Hold(Lock);
      for (std::string& Block : Taken) {
        if (Block.capacity() >= WriteBlockBytes) Spare.push_back(std::move(Block));
      }
      Taken.clear();
      TSlot& Slot = Slots[Written % Ring];
      Arrived.wait_for(Hold, std::chrono::milliseconds(50),
                       [&] { return !Slot.Blocks.empty() || Slot.Done || Stop(); });
      Taken.swap(Slot.Blocks);
      for (const std::string& Block : Taken) Held -= Block.size();
      if (Slot.Done) {
        Slot.Done = false;
        ++Written;
      }
      if (Waiting > 0) Room.notify_all();
    }
    for (const std::string& Block : Taken) {
      if (Stop()) break;
      Write(Block);
    }
    if (Options.Progress &&
        std::chrono::steady_clock::now() - Reported >= std::chrono::milliseconds(50)) {
      Reported = std::chrono::steady_clock::now();
      Options.Progress(double(DoneWeight.load()) / double(g.TotalWeight));
    }
  }
  {
    std::lock_guard Hold(Lock);
    Room.notify_all();  // so that waiting workers see the stop
  }
  Pool.clear();
  return !Stop();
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

std::uint64_t MemoryNeeded(const TFamily& Family, bool Counting, int Jobs) {
  if (Counting) return family::CountMemory(Family, Jobs);
  // BuildGraph's tables: the prime table, a class's members, row starts and the
  // upper half of its pair graph, and a task and a place in order per prime.
  const std::uint64_t Primes = family::PrimesOfDigits(Family.Digits);
  const std::uint64_t Classes = Family.Digits < 2 ? 1 : family::Classes(ClassModulus(Family));
  const std::uint64_t n = (Primes + Classes - 1) / Classes;  // they share the primes evenly
  const std::uint64_t Class = n * (sizeof(std::int32_t) + sizeof(std::size_t)) + n * n / 16 + n / 8;
  return std::uint64_t(DigitRange(Family.Digits).Hi) + 1 + Classes * Class +
         Primes * (sizeof(TGraph::TTask) + 2 * sizeof(std::uint32_t));
}

std::uint64_t CountFamilyPlainly(const TFamily& Family) {
  const auto [Lo, Hi] = DigitRange(Family.Digits);
  const TPrimeTable IsPrime = Sieve(Hi);
  std::vector<std::int32_t> Primes;
  for (std::int32_t p = Lo; p <= Hi; ++p) {
    if (IsPrime[std::size_t(p)]) Primes.push_back(p);
  }
  const std::size_t K = std::size_t(Family.Size);
  std::vector<std::size_t> At(K);
  std::iota(At.begin(), At.end(), std::size_t(0));
  std::uint64_t Count = 0;
  if (Primes.size() < K) return 0;
  for (;;) {
    bool Fits = true;
    for (std::size_t Mask = 1; Fits && Mask < (std::size_t(1) << K); ++Mask) {
      if (std::popcount(Mask) < 2) continue;
      std::int64_t Sum = 0;
      for (std::size_t i = 0; i < K; ++i) {
        if (Mask >> i & 1) Sum += Primes[At[i]];
      }
      Fits = MeanIsPrime(IsPrime, std::uint32_t(Sum), std::popcount(Mask));
    }
    Count += Fits;
    // the next K-set of indices in lexicographic order
    std::size_t i = K;
    while (i > 0 && At[i - 1] == Primes.size() - K + i - 1) --i;
    if (i == 0) return Count;
    ++At[i - 1];
    for (std::size_t j = i; j < K; ++j) At[j] = At[j - 1] + 1;
  }
}

namespace {

// The subsets of two or more of K members as bit masks, in the report's order:
// by size; within a size neighbours first (by span, then start), which for
// three members is the window's order: ab, bc, ac, abc.
std::vector<unsigned> ReportOrder(std::size_t K) {
  std::vector<std::vector<std::size_t>> Subsets;
  for (std::size_t Mask = 1; Mask < (std::size_t(1) << K); ++Mask) {
    if (std::popcount(Mask) < 2) continue;
    std::vector<std::size_t> s;
    for (std::size_t i = 0; i < K; ++i) {
      if (Mask >> i & 1) s.push_back(i);
    }
    Subsets.push_back(std::move(s));
  }
  std::sort(Subsets.begin(), Subsets.end(), [](const auto& a, const auto& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    const std::size_t SpanA = a.back() - a.front(), SpanB = b.back() - b.front();
    if (SpanA != SpanB) return SpanA < SpanB;
    return a < b;
  });
  std::vector<unsigned> Masks;
  for (const auto& s : Subsets) {
    unsigned Mask = 0;
    for (std::size_t i : s) Mask |= 1u << i;
    Masks.push_back(Mask);
  }
  return Masks;
}

// n's decimal digits, written into Buffer.
template <std::size_t N>
std::string_view Decimal(std::int64_t n, std::array<char, N>& Buffer) {
  const char* End = std::to_chars(Buffer.data(), Buffer.data() + Buffer.size(), n).ptr;
  return {Buffer.data(), std::size_t(End - Buffer.data())};
}

}  // namespace

void FormatSetReport(std::span<const std::int32_t> Set, std::string& Out) {
  static_assert(MaxSize < 10, "a subset's size is one digit");
  static const auto Orders = [] {
    std::array<std::vector<unsigned>, MaxSize + 1> o;
    for (std::size_t K = 0; K < o.size(); ++K) o[K] = ReportOrder(K);
    return o;
  }();
  // The report is made in one buffer, sized for the longest, and appended at once.
  constexpr std::size_t Copy = 16;         // a member's digits are copied in one piece of this size
  constexpr std::size_t NumberChars = 20;  // an int64 with its sign
  constexpr std::size_t LineChars = 2 + MaxSize * (Copy + 1) + 9 + NumberChars + 9;
  constexpr std::size_t Longest =
      32 + MaxSize * (Copy + 6) + (std::size_t(1) << MaxSize) * LineChars;
  std::array<char, Longest> Text;
  char* At = Text.data();
  const auto Put = [&At](std::string_view s) {
    std::memcpy(At, s.data(), s.size());
    At += s.size();
  };
  const auto PutNumber = [&At, &Text](std::int64_t n) {
    At = std::to_chars(At, Text.data() + Text.size(), n).ptr;
  };

  // Each member's digits are made once and copied into every line that shows it.
  const std::size_t K = Set.size();
  std::array<std::array<char, Copy + NumberChars>, MaxSize> Digits;
  std::array<std::size_t, MaxSize> Length;
  for (std::size_t i = 0; i < K; ++i) Length[i] = Decimal(Set[i], Digits[i]).size();
  const auto PutMember = [&](std::size_t i) {
    std::memcpy(At, Digits[i].data(), Copy);
    At += Length[i];
  };
  Put("\nSolution primes are: ");
  for (std::size_t i = 0; i < K; ++i) {
    if (i > 0) Put(", ");
    if (i + 1 == K && K > 1) Put("and ");
    PutMember(i);
  }
  Put(":\n");
  for (const unsigned Mask : Orders[K]) {
    std::int64_t Sum = 0;
    const int Count = std::popcount(Mask);
    Put("\t(");
    for (std::size_t i = 0, Shown = 0; i < K; ++i) {
      if (!(Mask >> i & 1)) continue;
      if (Shown++ > 0) *At++ = '+';
      PutMember(i);
      Sum += Set[i];
    }
    Put(") div ");
    *At++ = char('0' + Count);
    Put(" = ");
    PutNumber(Sum / Count);
    Put(" (prime)\n");
  }
  Out.append(Text.data(), At);
}

}  // namespace tarnwick
