// The depth-first count of a class's sets, written once for every kernel.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "count_kernel.h"
#include "count_layout.h"
#include "counter_api.h"

namespace tarnwick::family {
namespace {  // see count_kernel.h: a copy per kernel's file

// The depth-first count of the sets that start with one member; one per thread.
//
// The first member a, at x_a, is folded into the tables: a subset S of later
// members and S with a added give the conditions P_m[sum(S) + x] and
// P_(m+1)[x_a + sum(S) + x], m = |S| + 1, both read at sum(S) + x, so one table
// G_m[z] = P_m[z] & P_(m+1)[x_a + z], built once for a, stands for both. The
// candidates after a are G_1 itself (above x_a), and a later member j narrows
// them by G_(|S|+1) shifted by sum(S) for each S of members after a that holds j:
// one stream for the third member, two for the fourth.
//
// The last two members are a pair. With members up to j chosen, let F be the
// candidates for the next member (above x_j). Two more members c and d close a
// set exactly when both are in F and G_(|S|+2)[sum(S) + c + d] holds for every
// subset S of the members after a: conditions symmetric in c and d. So over
// all ordered pairs (c, d) of F the number T of pairs meeting them counts each
// set twice, and counts c = d once for each c meeting them at d = c: the sets
// are (T - those) / 2. Without an order between c and d, the popcount for d
// runs over the whole of F's row: the rows of F are read from one word on,
// and a pair of rows (R, R') gives the same sum as (R', R), so only R <= R' is
// read, the sum counted twice when R < R'.
//
// Deeper in a set the candidates are few (at seven digits about 80 for the
// third of five members, spread over some 20 rows of 32 words, and almost none
// for the fourth): reading whole rows for each would be mostly reading zeros.
// So a level whose candidates are fewer than the words of its open rows takes
// them out as a list, and the rest of the set is chosen from the list alone:
// a member keeps, of the candidates after it, those whose sum with it sets the
// bit of each subset S of the earlier members in G_(|S|+2), and the pairs
// are counted the same way, one by one. A pair of rows whose residues add up
// to an empty row of some G is never compared, as the blocks are skipped.
// The search is compiled twice: Listing hands each set to a sink where the
// count only adds up the candidates, and the count's code stays as it was.
template <class Kernel, bool Listing>
class TDepthFirst {
 public:
  explicit TDepthFirst(const TLayout& Lay) : Lay_(Lay) {
    Cand_.assign(std::size_t(Lay.K) * std::size_t(Lay.Q) * Lay.BlockWords, 0);
    const std::size_t Q = std::size_t(Lay.Q);
    Cache_[0].Keys = Q;
    Cache_[1].Keys = Lay.CachesPairs() ? Q * Q : 0;
    for (TOpenCache& c : Cache_) {
      c.Blocks.assign(c.Keys * Q, 0);
      c.Size.assign(c.Keys, 0);
      c.Run.assign(c.Keys, 0);
      c.Allowed.assign(c.Keys, {});
    }
    for (int m = 1; m < Lay.K; ++m) {
      GWords_[std::size_t(m)] = RowWords(Lay, m);
      // and room for a row of sums read from the last row on (see SumPairs)
      G_[std::size_t(m)].assign(GWords_[std::size_t(m)] * std::size_t(Lay.Q) + 2 * Lay.BlockWords + 16, 0);
    }
  }

  // The sets that start at Rho + Q Y: counted, or (Listing) handed to Sink.
  std::uint64_t Search(const TClassTables& c, std::int32_t Rho, std::int32_t Y,
                       const std::atomic<bool>* Stop, TSetSink* Sink) {
    Sink_ = Sink;
    c_ = &c;
    Stop_ = Stop;
    Count_ = 0;
    if (++RunNo_ == 0) {
      for (TOpenCache& Cache : Cache_) std::fill(Cache.Run.begin(), Cache.Run.end(), RunNo_);
      ++RunNo_;
    }
    const std::int32_t Xa = Rho + Lay_.Q * Y;
    if constexpr (Listing) X_[0] = Xa;
    auto& Allowed = Allowed_[1];
    for (int i = 0; i < Lay_.Primes; ++i) {
      const std::int32_t p = Lay_.P[std::size_t(i)];
      XaMod_[std::size_t(i)] = Xa % p;
      Allowed[std::size_t(i)] = ((std::uint32_t(1) << p) - 1) & ~EmptyOfG(1, i, 0);
    }
    if (Lay_.K == 2) {
      // P_1 & P_2 shifted by x_a, above x_a, counted where it is read.
      const std::size_t Open = OpenBlocks(Allowed, Blocks_[1]);
      for (std::size_t b = 0; b < Open; ++b) {
        const std::int32_t r = Blocks_[1][b];
        const std::int32_t From = Y + (r <= Rho);
        const auto [Row, Shift] = Shifted(2, Xa, r);
        if constexpr (Listing) {
          // the candidates stored, then walked (Cand_'s first rows are free)
          TWord* Into = Cand_.data();
          Kernel::template Combine<1, true>(c.Row(1, r), Into, std::size_t(From), Lay_.BlockWords,
                                            &Row, &Shift);
          for (std::size_t w = std::size_t(From) / 64; w < Lay_.BlockWords; ++w) {
            for (TWord Bits = Into[w]; Bits; Bits &= Bits - 1) {
              EmitPair(r + Lay_.Q * (std::int32_t(w * 64) + std::countr_zero(Bits)), -1);
            }
          }
          continue;
        }
        Count_ += Kernel::template Combine<1, false>(c.Row(1, r), nullptr, std::size_t(From),
                                                     Lay_.BlockWords, &Row, &Shift);
      }
      return Count_;
    }
    for (int m = 1; m < Lay_.K; ++m) {  // G_m
      TWord* Out = G_[std::size_t(m)].data();
      const std::size_t Words = GWords_[std::size_t(m)];
      for (std::int32_t Sigma = 0; Sigma < Lay_.Q; ++Sigma, Out += Words) {
        const auto [Row, Shift] = Shifted(m + 1, Xa, Sigma);
        Kernel::template Combine<1, true>(c.Row(m, Sigma), Out, 0, Words, &Row, &Shift);
      }
    }
    const std::size_t Open = OpenBlocks(Allowed, Blocks_[1]);
    if constexpr (Listing) {
      // The second members in ascending order, each set's last members
      // chosen from them (three members too): a first member's sets then
      // come grouped by their second, the groups in order. (The count's own
      // walk below stays as it is: folded into one with this, it took 3 %
      // longer at six digits.)
      Seconds_.clear();
      for (std::size_t b = 0; b < Open; ++b) {
        const std::int32_t r = Blocks_[1][b];
        const std::int32_t From = Y + (r <= Rho);
        const TWord* Row = G_[1].data() + std::size_t(r) * GWords_[1];
        for (std::size_t w = std::size_t(From) / 64; w < Lay_.BlockWords; ++w) {
          TWord Bits = Row[w];
          if (w == std::size_t(From) / 64) Bits &= ~TWord(0) << (From % 64);
          for (; Bits; Bits &= Bits - 1) {
            Seconds_.push_back(r + Lay_.Q * (std::int32_t(w * 64) + std::countr_zero(Bits)));
          }
        }
      }
      std::sort(Seconds_.begin(), Seconds_.end());
      for (const std::int32_t x : Seconds_) {
        if (Stop_ && Stop_->load(std::memory_order_relaxed)) return Count_;
        Add(1, x % Lay_.Q, x / Lay_.Q);
        Level<1>(2, x % Lay_.Q, x / Lay_.Q);
      }
      return Count_;
    }
    if (Lay_.K == 3) {
      // F is G_1 above x_a
      for (std::size_t b = 0; b < Open; ++b) {
        const std::int32_t r = Blocks_[1][b];
        const std::size_t From = std::size_t(Y + (r <= Rho));
        TWord* Row = G_[1].data() + std::size_t(r) * GWords_[1];
        std::fill_n(Row, From / 64, 0);
        Row[From / 64] &= ~TWord(0) << (From % 64);
      }
      Pairs<1>(1, Y, Blocks_[1].data(), Open, G_[1].data(), GWords_[1], nullptr);
      return Count_;
    }
    for (std::size_t b = 0; b < Open; ++b) {
      const std::int32_t r = Blocks_[1][b];
      const std::int32_t From = Y + (r <= Rho);
      const TWord* Row = G_[1].data() + std::size_t(r) * GWords_[1];
      for (std::size_t w = std::size_t(From) / 64; w < Lay_.BlockWords; ++w) {
        TWord Bits = Row[w];
        if (w == std::size_t(From) / 64) Bits &= ~TWord(0) << (From % 64);
        for (; Bits; Bits &= Bits - 1) {
          if (Stop_ && Stop_->load(std::memory_order_relaxed)) return Count_;
          const std::int32_t Y2 = std::int32_t(w * 64) + std::countr_zero(Bits);
          Add(1, r, Y2);
          Level<1>(2, r, Y2);
        }
      }
    }
    return Count_;
  }

 private:
  struct TSum {  // a sum of positions: Div * Q + Mod, Mod < Q
    std::int32_t Div, Mod;
  };

  // Row pointer and bit shift of table m's row for positions x = Rho mod Q
  // read at Offset + x.
  std::pair<const TWord*, unsigned> Shifted(int m, std::int32_t Offset, std::int32_t Rho) const {
    std::int32_t t = Offset % Lay_.Q + Rho, u = Offset / Lay_.Q;
    if (t >= Lay_.Q) t -= Lay_.Q, ++u;
    return {c_->Row(m, t) + std::size_t(u) / 64, unsigned(u) % 64};
  }

  // Member j (j >= 1) sits at Rho + Q Y: the sums of the subsets of members
  // 1 ... j that it completes (bit i - 1 of a mask is member i).
  void Add(int j, std::int32_t Rho, std::int32_t Y) {
    if (j == 1) SecondRho_ = Rho;
    if constexpr (Listing) X_[std::size_t(j)] = Rho + Lay_.Q * Y;
    const std::size_t Bit = std::size_t(1) << (j - 1);
    for (std::size_t m = 0; m < Bit; ++m) {
      TSum s{Sums_[m].Div + Y, Sums_[m].Mod + Rho};
      if (s.Mod >= Lay_.Q) s.Mod -= Lay_.Q, ++s.Div;
      Sums_[m | Bit] = s;
    }
  }

  // A set found by a listing: the chosen members and the last two at C and D
  // (or, D < 0, the last one at C), ascending, to the sink.
  void EmitPair(std::int32_t C, std::int32_t D) {
    std::array<std::int32_t, MaxSize> Set;
    const std::size_t K = std::size_t(Lay_.K), Chosen = D < 0 ? K - 1 : K - 2;
    std::copy_n(X_.begin(), Chosen, Set.begin());
    Set[Chosen] = C;
    if (D >= 0) Set[K - 1] = D;
    for (std::size_t i = 1; i < K; ++i) {  // an insertion sort: six at the most
      for (std::size_t j = i; j > 0 && Set[j - 1] > Set[j]; --j) std::swap(Set[j - 1], Set[j]);
    }
    Sink_->Found({Set.data(), K});
    ++Count_;
  }

  // The residues mod P[i] of the empty rows of G_m read Shift rows on: those
  // of P_m, and those of P_(m+1), which G_m reads from x_a on.
  std::uint32_t EmptyOfG(int m, int i, std::int32_t Shift) const {
    const std::int32_t p = Lay_.P[std::size_t(i)];
    const auto& Empty = c_->Empty;
    return EmptyAfter(Empty[std::size_t(m)][std::size_t(i)], Shift, p) |
           EmptyAfter(Empty[std::size_t(m) + 1][std::size_t(i)], Shift + XaMod_[std::size_t(i)], p);
  }

  // The blocks whose residues Allowed leaves open, by the Chinese remainder theorem.
  std::size_t OpenBlocks(const std::array<std::uint32_t, MaxBlockPrimes>& Allowed,
                         std::array<std::uint16_t, MaxBlocks>& Out) const {
    std::size_t Open = 1;
    Out[0] = 0;
    for (int i = Lay_.Primes - 1; i >= 0; --i) {
      const std::size_t Before = Open;
      const std::uint32_t a = Allowed[std::size_t(i)];
      const int n = std::popcount(a);
      if (n == 0) return 0;
      // each block so far, once per open residue, filled from the back
      Open = Before * std::size_t(n);
      std::size_t o = Open;
      for (std::size_t b = Before; b-- > 0;) {
        const std::int32_t Rho = Out[b];
        for (std::uint32_t r = a; r; r &= r - 1) {
          const std::int32_t v = Rho + Lay_.Crt[std::size_t(i)][std::size_t(std::countr_zero(r))];
          Out[--o] = std::uint16_t(v >= Lay_.Q ? v - Lay_.Q : v);
        }
      }
    }
    return Open;
  }

  // The open blocks for member k, the latest member in row RhoJ, Sum[s] the
  // sums of the subsets that hold it (only their residues count here), M[s]
  // the table each is read in.
  template <int Streams>
  std::pair<const std::uint16_t*, std::size_t> OpenFor(int k, std::int32_t RhoJ,
                                                       const std::array<int, Streams>& M,
                                                       const std::array<TSum, Streams>& Sum);

  // k members are chosen (k >= 2, Streams = 2^(k - 2)): narrows the candidates
  // for the next one by the subsets the latest completes, then goes deeper or,
  // with two members left, counts them as pairs. Inlined into Run, so that it
  // shares Run's instructions.
  template <int Streams>
  TARNWICK_INLINE void Level(int k, std::int32_t RhoJ, std::int32_t YJ);

  struct TGroup {
    std::int32_t Rho;
    std::uint32_t First, Size;                       // its positions in Y
    std::array<std::uint8_t, MaxBlockPrimes> Res{};  // Rho mod P[i] (0 past Lay.Primes)
  };
  // Candidates as a list: each open block's positions (its Y), in the
  // blocks' order, none below From.
  struct TList {
    std::vector<TGroup> Groups;
    std::vector<std::int32_t> Y;
    std::int32_t From = 0;
  };
  // The candidates in F's open rows (of Words words), from the group of words
  // that holds Y on: List's groups, the rows that hold some, with their number,
  // and when they are few enough for a list (fewer than one per PerMember
  // words of the rows), their positions too: whether they are.
  // Sizes[b], if given, is the number in block b's row.
  bool Gather(TList& List, std::int32_t Y, const std::uint16_t* Blocks, std::size_t Open,
              const TWord* F, std::size_t Words, const std::uint32_t* Sizes, std::size_t PerMember);

  // With members 1 ... k - 1 chosen, two more at rows R1 and R2 meet the
  // conditions of subset S of the chosen in row Row[S] of G_(|S|+2), at bit
  // Div[S] plus the sum of their Y.
  // (ListLevel takes up to MaxLevelStreams of them; SumPairs twice as many.)
  static constexpr std::size_t MaxLevelStreams = std::size_t(1) << (MaxSize - 4);
  template <std::size_t N>
  struct TPairRows {
    std::uint32_t Group;  // R2's, for ListLevel
    std::array<const TWord*, N> Row;
    std::array<std::int32_t, N> Div;
    // 1 when the two members' Y add up to Y at a bit set in every row, else 0
    template <int Streams>
    TARNWICK_INLINE unsigned Holds(std::int32_t Y) const {
      static_assert(std::size_t(Streams) <= N);
      TWord All = 1;
      for (std::size_t S = 0; S < Streams; ++S) {
        const std::size_t u = std::size_t(Div[S] + Y);
        All &= Row[S][u / 64] >> (u % 64);
      }
      return unsigned(All & 1);
    }
  };
  // [i]: the residues r mod P[i] of R1 + R2 for which none of those rows is
  // empty, as bits r and r + P[i] (all set past Lay.Primes), so that two
  // groups' residues index it without a division.
  using TLive = std::array<std::uint64_t, MaxBlockPrimes>;
  template <int Streams>
  TLive LiveSums() const;
  static TARNWICK_INLINE bool Live(const TLive& l, const TGroup& g1, const TGroup& g2) {
    TWord All = 1;
    for (std::size_t i = 0; i < MaxBlockPrimes; ++i) All &= l[i] >> (g1.Res[i] + g2.Res[i]);
    return All & 1;
  }
  // The rows of two more members at R1 and R2.
  template <int Streams, std::size_t N>
  void PairRows(std::int32_t R1, std::int32_t R2, TPairRows<N>& Out) const;

  // Members 1 ... k - 1 are chosen, and List holds every candidate for member
  // k: the rest of the set comes from List alone, each member keeping of the
  // candidates after it those whose sums with it hold a bit per subset of the
  // earlier members; with few candidates this is less work than narrowing
  // whole rows, and the blocks whose sums are empty rows are skipped as
  // before (Streams = 2^(k - 1)).
  template <int Streams>
  void ListLevel(int k, const TList& List);

  // The last two members from List, which holds the candidates of F's rows
  // (of Words words): for each pair of groups whose sum of residues leaves
  // every stream's row open, the streams' rows for that sum are ANDed once
  // into a row of sums, shared by the pairs of groups with the same sum; a
  // pair of candidates c, d is then one bit of it, at c + d. A listing hands
  // each pair found to the sink; a count with few candidates in the other
  // group reads that bit for each, and with many adds up, for each c, the
  // bits of the other group's row ANDed with the row of sums read from c on.
  // (Kept out of its callers: inlined into both, the count of four members at
  // seven digits took 3 % longer.)
  template <int Streams>
  TARNWICK_NOINLINE void SumPairs(const TList& List, const TWord* F, std::size_t Words);
  // Bit u of a row of sums: whether two candidates whose positions add up to u close a set.
  static TARNWICK_INLINE unsigned SumBit(const TWord* Row, std::uint32_t u) {
    return unsigned(Row[u / 64] >> (u % 64) & 1);
  }

  // Members up to k - 1 are chosen (the latest at Y), and F (rows of Words
  // words, open in Blocks) holds the candidates for member k above the latest:
  // counts the pairs that close a set (Streams = 2^(k - 1)).
  // A listing's row pair p: each pair it holds, c in row RhoC, d in RhoD, emitted.
  template <int Streams>
  void WalkRowPair(const TRowPair<Streams>& p, std::int32_t RhoC, std::int32_t RhoD);

  template <int Streams>
  TARNWICK_INLINE void Pairs(int k, std::int32_t Y, const std::uint16_t* Blocks, std::size_t Open,
                             const TWord* F, std::size_t Words, const std::uint32_t* Sizes);

  const TLayout& Lay_;
  const TClassTables* c_ = nullptr;
  const std::atomic<bool>* Stop_ = nullptr;
  TSetSink* Sink_ = nullptr;  // listing: where the sets go
  std::uint64_t Count_ = 0;
  std::array<std::int32_t, MaxSize> X_{};  // [j]: member j's position
  std::vector<std::int32_t> Seconds_;      // a listing's second members, ascending
  std::array<TSum, std::size_t(1) << (MaxSize - 1)> Sums_{};  // [mask of members 1 ...]
  std::int32_t SecondRho_ = 0;                                // the second member's row
  std::array<std::int32_t, MaxBlockPrimes> XaMod_{};          // [i]: x_a mod P[i]
  // [k][i]: residues mod P[i] of blocks still open for member k
  std::array<std::array<std::uint32_t, MaxBlockPrimes>, MaxSize> Allowed_{};
  std::array<std::array<std::uint16_t, MaxBlocks>, MaxSize> Blocks_{};  // [k]: the open ones
  // Open blocks for the second member by its residue, and for the third by the
  // second's and its own (when Q is small), worked out when first needed for
  // the current first member (Run tells which entries are current).
  struct TOpenCache {
    std::size_t Keys = 0;
    std::vector<std::uint16_t> Blocks;                               // [key * Q + b]
    std::vector<std::uint32_t> Size, Run;                            // [key]
    std::vector<std::array<std::uint32_t, MaxBlockPrimes>> Allowed;  // [key]
  };
  std::array<TOpenCache, 2> Cache_;  // [k - 2], k = 2, 3
  std::uint32_t RunNo_ = 0;
  std::vector<TWord> Cand_;                    // [k][rho][word]: candidates for member k, k >= 2
  std::array<std::vector<TWord>, MaxSize> G_;  // [m]: G_m for the current first member
  std::array<std::size_t, MaxSize> GWords_{};  // [m]: words of a row of G_m
  std::array<TList, MaxSize + 1> Lists_;       // [k]: candidates for member k, as lists
  std::array<std::array<std::uint32_t, MaxBlocks>, MaxSize> Sizes_{};  // [k][b]: in Cand_'s row
  // [k]: the groups of member k + 1's list worth reading, with their rows
  std::array<std::vector<TPairRows<MaxLevelStreams>>, MaxSize + 1> Later_;
  // SumPairs' rows of sums, [key][word], the pairs of groups left open for
  // each group, and for each key the call that made its row
  std::vector<TWord> SumRows_, Ones_;
  std::vector<std::uint32_t> SumRowOf_, Open2_;
  std::uint32_t SumCall_ = 0;
  // Gather's scratch for a kernel that takes every row's positions at once
  std::vector<const TWord*> PosRows_;
};

template <class Kernel, bool Listing>
template <int Streams>
std::pair<const std::uint16_t*, std::size_t> TDepthFirst<Kernel, Listing>::OpenFor(
    int k, std::int32_t RhoJ, const std::array<int, Streams>& M,
    const std::array<TSum, Streams>& Sum) {
  const int j = k - 1;
  auto& Allowed = Allowed_[std::size_t(k)];
  // With the first member fixed for the run, the open blocks depend only on
  // the residues of the later members: looked up once worked out.
  TOpenCache* Cache = nullptr;
  std::size_t Key = 0;
  if constexpr (Streams <= 2) {
    if (const std::size_t Slot = std::size_t(k - 2); Slot < Cache_.size() && Cache_[Slot].Keys) {
      Cache = &Cache_[Slot];
      Key = k == 2 ? std::size_t(RhoJ)
                   : std::size_t(SecondRho_) * std::size_t(Lay_.Q) + std::size_t(RhoJ);
    }
  }
  if (Cache && Cache->Run[Key] == RunNo_) {
    Allowed = Cache->Allowed[Key];  // the next member's blocks start from these
    return {&Cache->Blocks[Key * std::size_t(Lay_.Q)], Cache->Size[Key]};
  }
  Allowed = Allowed_[std::size_t(j)];
  for (std::size_t Rest = 0; Rest < Streams; ++Rest) {
    const TSum s = Sum[Rest];
    for (int i = 0; i < Lay_.Primes; ++i) {
      const std::int32_t t = Lay_.Mod[std::size_t(i)][std::size_t(s.Mod)];
      Allowed[std::size_t(i)] &= ~EmptyOfG(M[Rest], i, t);
    }
  }
  const std::size_t Open = OpenBlocks(Allowed, Blocks_[std::size_t(k)]);
  if (!Cache) return {Blocks_[std::size_t(k)].data(), Open};
  std::uint16_t* Into = &Cache->Blocks[Key * std::size_t(Lay_.Q)];
  std::copy_n(Blocks_[std::size_t(k)].begin(), Open, Into);
  Cache->Size[Key] = std::uint32_t(Open);
  Cache->Allowed[Key] = Allowed;
  Cache->Run[Key] = RunNo_;
  return {Into, Open};
}

template <class Kernel, bool Listing>
template <int Streams>
void TDepthFirst<Kernel, Listing>::Level(int k, const std::int32_t RhoJ, const std::int32_t YJ) {
  const int j = k - 1;  // the latest member, at RhoJ + Q YJ
  // The streams: every subset S of members 1 ... j that holds j, as (|S| + 1, sum).
  std::array<int, Streams> M{};
  std::array<TSum, Streams> Sum{};
  for (std::size_t Rest = 0; Rest < Streams; ++Rest) {
    M[Rest] = std::popcount(Rest) + 2;
    // Sums_[Rest | Latest], from what was stored before this member: a read
    // of what Add has just stored would wait for the store.
    TSum t{Sums_[Rest].Div + YJ, Sums_[Rest].Mod + RhoJ};
    if (t.Mod >= Lay_.Q) t.Mod -= Lay_.Q, ++t.Div;
    Sum[Rest] = t;
  }
  const auto [Blocks, Open] = OpenFor<Streams>(k, RhoJ, M, Sum);
  if (Open == 0) return;

  const std::size_t Stride = std::size_t(Lay_.Q) * Lay_.BlockWords;
  TWord* Out = &Cand_[std::size_t(k) * Stride];
  std::uint32_t* Sizes = Sizes_[std::size_t(k)].data();
  const std::size_t W0 = std::size_t(YJ) / 64 & ~(GroupWords - 1);
  std::array<const TWord*, Streams> Row;
  std::array<unsigned, Streams> Shift;
  for (std::size_t b = 0; b < Open; ++b) {
    const std::int32_t Rho = Blocks[b];
    const std::int32_t From = YJ + (Rho <= RhoJ);  // the first position above member j
    TWord* Into = Out + std::size_t(Rho) * Lay_.BlockWords;
    // the pairs read the rows from the group that holds YJ on
    std::fill_n(Into + W0, std::min(GroupWords, Lay_.BlockWords - W0), 0);
    Sizes[b] = 0;
    if (std::size_t(From) >= Lay_.BlockWords * 64) continue;
    for (int s = 0; s < Streams; ++s) {
      std::int32_t t = Sum[std::size_t(s)].Mod + Rho, u = Sum[std::size_t(s)].Div;
      if (t >= Lay_.Q) t -= Lay_.Q, ++u;
      const std::size_t m = std::size_t(M[std::size_t(s)]);
      Row[std::size_t(s)] = G_[m].data() + std::size_t(t) * GWords_[m] + std::size_t(u) / 64;
      Shift[std::size_t(s)] = unsigned(u) % 64;
    }
    const TWord* BlockIn =
        j == 1 ? G_[1].data() + std::size_t(Rho) * GWords_[1]
               : &Cand_[std::size_t(j) * Stride + std::size_t(Rho) * Lay_.BlockWords];
    Sizes[b] = std::uint32_t(Kernel::template Combine<Streams, true>(
        BlockIn, Into, std::size_t(From), Lay_.BlockWords, Row.data(), Shift.data()));
  }
  if constexpr (Listing) {
    if (k + 1 == Lay_.K) {  // the last member: the candidates themselves
      for (std::size_t b = 0; b < Open; ++b) {
        const std::int32_t Rho = Blocks[b];
        const std::int32_t From = YJ + (Rho <= RhoJ);
        const TWord* Words = Out + std::size_t(Rho) * Lay_.BlockWords;
        for (std::size_t w = std::size_t(From) / 64; Sizes[b] && w < Lay_.BlockWords; ++w) {
          for (TWord Bits = Words[w]; Bits; Bits &= Bits - 1) {
            EmitPair(Rho + Lay_.Q * (std::int32_t(w * 64) + std::countr_zero(Bits)), -1);
          }
        }
      }
      return;
    }
  }
  if (k + 2 == Lay_.K) {
    return Pairs<Streams * 2>(k, YJ, Blocks, Open, Out, Lay_.BlockWords, Sizes);
  }
  if constexpr (Streams * 2 < (1 << (MaxSize - 3))) {
    TList& List = Lists_[std::size_t(k)];
    if (Gather(List, YJ, Blocks, Open, Out, Lay_.BlockWords, Sizes, ListWordsPerMember)) {
      return ListLevel<Streams * 2>(k, List);
    }
    for (std::size_t b = 0; b < Open; ++b) {
      const std::int32_t Rho = Blocks[b];
      const std::int32_t From = YJ + (Rho <= RhoJ);
      const TWord* Words = Out + std::size_t(Rho) * Lay_.BlockWords;
      for (std::size_t w = std::size_t(From) / 64; w < Lay_.BlockWords; ++w) {
        for (TWord Bits = Words[w]; Bits; Bits &= Bits - 1) {
          const std::int32_t Y = std::int32_t(w * 64) + std::countr_zero(Bits);
          Add(k, Rho, Y);
          Level<Streams * 2>(k + 1, Rho, Y);
        }
      }
    }
  }
}

template <class Kernel, bool Listing>
bool TDepthFirst<Kernel, Listing>::Gather(TList& List, std::int32_t Y, const std::uint16_t* Blocks,
                              std::size_t Open, const TWord* F, std::size_t Words,
                              const std::uint32_t* Sizes, std::size_t PerMember) {
  const std::size_t W0 = std::size_t(Y) / 64 & ~(GroupWords - 1);
  List.Groups.clear();
  std::size_t n = 0;
  for (std::size_t b = 0; b < Open; ++b) {
    const std::int32_t Rho = Blocks[b];
    const TWord* Row = F + std::size_t(Rho) * Words;
    std::uint32_t Size = 0;
    if (Sizes) {
      Size = Sizes[b];
    } else {
      for (std::size_t w = W0; w < Lay_.BlockWords; ++w)
        Size += std::uint32_t(std::popcount(Row[w]));
    }
    if (Size == 0) continue;
    TGroup& g = List.Groups.emplace_back();
    g.Rho = Rho;
    g.First = std::uint32_t(n);
    g.Size = Size;
    for (int i = 0; i < Lay_.Primes; ++i) {
      g.Res[std::size_t(i)] = Lay_.Mod[std::size_t(i)][std::size_t(Rho)];
    }
    n += Size;
  }
  if (n * PerMember > Open * Lay_.BlockWords) return false;
  List.From = std::int32_t(W0 * 64);
  // room for a kernel that writes a word's 64 positions at a time
  if (List.Y.size() < n + 64) List.Y.resize(n + 64);
  std::int32_t* Into = List.Y.data();
  if constexpr (requires(TPositionRows r) { Kernel::Positions(r); }) {
    // every row at once: the kernel's loops then end once, not once a row
    const std::size_t Rows = List.Groups.size(), Span = Lay_.BlockWords - W0;
    if (PosRows_.size() < Rows) PosRows_.resize(Rows);
    for (std::size_t g = 0; g < Rows; ++g) {
      PosRows_[g] = F + std::size_t(List.Groups[g].Rho) * Words + W0;
    }
    Kernel::Positions(TPositionRows{PosRows_.data(), Rows, Span, std::int32_t(W0 * 64), Into});
    return true;
  }
  for (const TGroup& g : List.Groups) {
    const TWord* Row = F + std::size_t(g.Rho) * Words;
    for (std::size_t w = W0; w < Lay_.BlockWords; ++w) {
      for (TWord Bits = Row[w]; Bits; Bits &= Bits - 1) {
        *Into++ = std::int32_t(w * 64) + std::countr_zero(Bits);
      }
    }
  }
  return true;
}

template <class Kernel, bool Listing>
template <int Streams>
typename TDepthFirst<Kernel, Listing>::TLive TDepthFirst<Kernel, Listing>::LiveSums() const {
  TLive Live;
  Live.fill(~TWord(0));
  for (int i = 0; i < Lay_.Primes; ++i) {
    const std::int32_t p = Lay_.P[std::size_t(i)];
    std::uint32_t Mask = (std::uint32_t(1) << p) - 1;
    for (std::size_t S = 0; S < Streams; ++S) {
      const int m = std::popcount(S) + 2;
      const std::int32_t t = Lay_.Mod[std::size_t(i)][std::size_t(Sums_[S].Mod)];
      Mask &= ~EmptyOfG(m, i, t);
    }
    Live[std::size_t(i)] = Mask | TWord(Mask) << p;
  }
  return Live;
}

template <class Kernel, bool Listing>
template <int Streams, std::size_t N>
TARNWICK_INLINE void TDepthFirst<Kernel, Listing>::PairRows(std::int32_t R1, std::int32_t R2,
                                                TPairRows<N>& Out) const {
  for (std::size_t S = 0; S < Streams; ++S) {
    const std::size_t m = std::size_t(std::popcount(S)) + 2;
    std::int32_t t = Sums_[S].Mod + R1 + R2, Div = Sums_[S].Div;
    if (t >= Lay_.Q) t -= Lay_.Q, ++Div;
    if (t >= Lay_.Q) t -= Lay_.Q, ++Div;
    Out.Row[S] = G_[m].data() + std::size_t(t) * GWords_[m];
    Out.Div[S] = Div;
  }
}

template <class Kernel, bool Listing>
template <int Streams>
void TDepthFirst<Kernel, Listing>::ListLevel(int k, const TList& List) {
  const TLive Open = LiveSums<Streams>();
  TList& Next = Lists_[std::size_t(k + 1)];
  if (Next.Y.size() < List.Y.size()) Next.Y.resize(List.Y.size());
  Next.From = List.From;
  std::vector<TPairRows<MaxLevelStreams>>& Later = Later_[std::size_t(k)];
  const std::size_t Groups = List.Groups.size();
  for (std::size_t g1 = 0; g1 < Groups; ++g1) {
    if (Stop_ && Stop_->load(std::memory_order_relaxed)) return;
    const TGroup& G1 = List.Groups[g1];
    // the groups after member k's whose rows the pair's sums leave open
    Later.clear();
    TPairRows<MaxLevelStreams> Rows;
    for (std::size_t g2 = g1; g2 < Groups; ++g2) {
      if (!Live(Open, G1, List.Groups[g2])) continue;
      Rows.Group = std::uint32_t(g2);
      PairRows<Streams>(G1.Rho, List.Groups[g2].Rho, Rows);
      Later.push_back(Rows);
    }
    for (std::uint32_t i = G1.First; i < G1.First + G1.Size; ++i) {
      const std::int32_t Y1 = List.Y[i];
      Next.Groups.clear();
      std::int32_t* Into = Next.Y.data();
      for (const TPairRows<MaxLevelStreams>& r : Later) {
        const std::size_t g2 = r.Group;
        const TGroup& G2 = List.Groups[g2];
        const std::int32_t* Start = Into;
        // without a branch per candidate, whose outcome no processor could guess
        for (std::uint32_t j = g2 == g1 ? i + 1 : G2.First; j < G2.First + G2.Size; ++j) {
          *Into = List.Y[j];
          Into += r.template Holds<Streams>(Y1 + List.Y[j]);
        }
        if (Into != Start) {
          TGroup& g = Next.Groups.emplace_back(G2);
          g.First = std::uint32_t(Start - Next.Y.data());
          g.Size = std::uint32_t(Into - Start);
        }
      }
      if (Into - Next.Y.data() < 2) continue;
      Add(k, G1.Rho, Y1);
      if (k + 3 == Lay_.K) {
        SumPairs<Streams * 2>(Next, nullptr, 0);
      } else if constexpr (Streams * 2 < (1 << (MaxSize - 3))) {
        ListLevel<Streams * 2>(k + 1, Next);
      }
    }
  }
}

template <class Kernel, bool Listing>
template <int Streams>
void TDepthFirst<Kernel, Listing>::Pairs(int k, std::int32_t Y, const std::uint16_t* Blocks, std::size_t Open,
                             const TWord* F, std::size_t Words, const std::uint32_t* Sizes) {
  TList& List = Lists_[std::size_t(k)];
  if (Gather(List, Y, Blocks, Open, F, Words, Sizes, PairWordsPerMember)) {
    return SumPairs<Streams>(List, F, Words);
  }
  const std::size_t W0 = std::size_t(Y) / 64 & ~(GroupWords - 1), Span = Lay_.BlockWords - W0;
  const TLive Sums = LiveSums<Streams>();
  std::uint64_t Twice = 0, Once = 0, Same = 0;
  const std::size_t Groups = List.Groups.size();
  for (std::size_t g1 = 0; g1 < Groups; ++g1) {
    if (Stop_ && Stop_->load(std::memory_order_relaxed)) return;
    const TGroup& G1 = List.Groups[g1];
    for (std::size_t g2 = g1; g2 < Groups; ++g2) {
      const TGroup& G2 = List.Groups[g2];
      if (!Live(Sums, G1, G2)) continue;
      // c from the row with fewer candidates, d over the other's words
      const bool Swap = G2.Size < G1.Size;
      const TWord* FR = F + std::size_t(Swap ? G2.Rho : G1.Rho) * Words;
      const TWord* FD = F + std::size_t(Swap ? G1.Rho : G2.Rho) * Words;
      TRowPair<Streams> p{FR, W0, Lay_.BlockWords, FD + W0, Span, {}, {}, g1 == g2};
      TPairRows<std::size_t(Streams)> r;
      PairRows<Streams>(G1.Rho, G2.Rho, r);
      for (std::size_t S = 0; S < Streams; ++S) {
        p.Row[S] = r.Row[S];
        p.Offset[S] = std::size_t(r.Div[S]) + W0 * 64;
      }
      if constexpr (Listing) {
        WalkRowPair(p, Swap ? G2.Rho : G1.Rho, Swap ? G1.Rho : G2.Rho);
        continue;
      }
      const TPairSums n = Kernel::SumRowPair(p);
      (g1 == g2 ? Once : Twice) += n.Pairs;
      Same += n.Same;
    }
  }
  Count_ += (2 * Twice + Once - Same) / 2;
}

template <class Kernel, bool Listing>
template <int Streams>
void TDepthFirst<Kernel, Listing>::SumPairs(const TList& List, const TWord* F, std::size_t Words) {
  const std::size_t Groups = List.Groups.size();
  if (Groups == 0 || (Groups == 1 && List.Groups[0].Size < 2)) return;  // no pair
  if (Stop_ && Stop_->load(std::memory_order_relaxed)) return;
  const TLive Sums = LiveSums<Streams>();
  const std::size_t W0 = std::size_t(List.From) / 64;  // a whole group's first word
  // a sum of two positions is below 2 BlockWords words; the row is read from
  // c's word on, a vector past the sums' last word
  const std::size_t SumWords = 2 * Lay_.BlockWords, RowWords = SumWords + 16;
  const std::size_t Keys = 2 * std::size_t(Lay_.Q);
  if (SumRows_.empty()) {
    SumRows_.assign(Keys * RowWords, 0);
    SumRowOf_.assign(Keys, 0);
    Ones_.assign(RowWords, ~TWord(0));
  }
  if (++SumCall_ == 0) std::fill(SumRowOf_.begin(), SumRowOf_.end(), 0), SumCall_ = 1;
  if (Open2_.size() < Groups) Open2_.resize(Groups);
  const std::int32_t* Y = List.Y.data();
  // pairs of two groups, and of one group counted both ways and with themselves
  std::uint64_t Pairs = 0, Twice = 0, Same = 0;
  for (std::size_t g1 = 0; g1 < Groups; ++g1) {
    const TGroup& G1 = List.Groups[g1];
    // the groups it pairs with, without a branch per group
    std::size_t Open = 0;
    for (std::size_t g2 = g1; g2 < Groups; ++g2) {
      Open2_[Open] = std::uint32_t(g2);
      Open += Live(Sums, G1, List.Groups[g2]);
    }
    for (std::size_t o = 0; o < Open; ++o) {
      const std::size_t g2 = Open2_[o];
      const TGroup& G2 = List.Groups[g2];
      const std::size_t Key = std::size_t(G1.Rho + G2.Rho);
      TWord* Row = SumRows_.data() + Key * RowWords;
      if (SumRowOf_[Key] != SumCall_) {
        SumRowOf_[Key] = SumCall_;
        TPairRows<std::size_t(Streams)> r;
        PairRows<Streams>(G1.Rho, G2.Rho, r);
        std::array<const TWord*, Streams> At;
        std::array<unsigned, Streams> Shift;
        for (std::size_t S = 0; S < Streams; ++S) {
          At[S] = r.Row[S] + std::size_t(r.Div[S]) / 64;
          Shift[S] = unsigned(r.Div[S]) % 64;
        }
        // from the lowest sum of two candidates on
        Kernel::template Combine<Streams, true>(Ones_.data(), Row, 2 * W0 * 64, SumWords, At.data(),
                                                Shift.data());
      }
      const std::int32_t *YC = Y + G1.First, *YD = Y + G2.First;
      const bool Within = g1 == g2;
      // c from the smaller group
      const bool Swap = G2.Size < G1.Size;
      const TGroup& C = Swap ? G2 : G1;
      const TGroup& D = Swap ? G1 : G2;
      if constexpr (requires(const TRowPairs& p) { Kernel::RowPairs(p); }) {
        if (F && D.Size >= RowPairsFrom) {  // a list of a list has no rows
          const TRowPairs p{Y + C.First, C.Size, F + std::size_t(D.Rho) * Words, W0, Lay_.BlockWords, Row};
          if constexpr (Listing) {
            Kernel::RowPairs(p, [&](std::uint32_t i, std::int32_t d) {
              const std::int32_t c = Y[C.First + i];
              if (!Within || d > c) EmitPair(C.Rho + Lay_.Q * c, D.Rho + Lay_.Q * d);
            });
            continue;
          }
          const std::uint64_t n = Kernel::RowPairs(p);
          if (!Within) {
            Pairs += n;
            continue;
          }
          // each pair twice, and c with itself
          Twice += n;
          for (std::uint32_t i = 0; i < C.Size; ++i) Same += SumBit(Row, 2 * std::uint32_t(Y[C.First + i]));
          continue;
        }
      }
      std::uint64_t n = 0;
      for (std::uint32_t i = 0; i < G1.Size; ++i) {
        for (std::uint32_t j = Within ? i + 1 : 0; j < G2.Size; ++j) {
          const unsigned Holds = SumBit(Row, std::uint32_t(YC[i] + YD[j]));
          if constexpr (Listing) {
            if (Holds) EmitPair(G1.Rho + Lay_.Q * YC[i], G2.Rho + Lay_.Q * YD[j]);
          } else {
            n += Holds;  // without a branch
          }
        }
      }
      Pairs += n;
    }
  }
  if constexpr (!Listing) Count_ += Pairs + (Twice - Same) / 2;
}

template <class Kernel, bool Listing>
template <int Streams>
void TDepthFirst<Kernel, Listing>::WalkRowPair(const TRowPair<Streams>& p, std::int32_t RhoC,
                                   std::int32_t RhoD) {
  for (std::size_t w = p.From; w < p.End; ++w) {
    for (TWord Bits = p.FR[w]; Bits; Bits &= Bits - 1) {
      const std::int32_t y = std::int32_t(w * 64) + std::countr_zero(Bits);
      std::array<const TWord*, Streams> Row;
      std::array<unsigned, Streams> Shift;
      for (std::size_t s = 0; s < Streams; ++s) {
        const std::size_t u = std::size_t(y) + p.Offset[s];
        Row[s] = p.Row[s] + u / 64;
        Shift[s] = unsigned(u % 64);
      }
      for (std::size_t i = 0; i < p.Span; ++i) {
        TWord v = p.In[i];
        for (std::size_t s = 0; s < Streams; ++s) v &= ShiftedWord(Row[s], Shift[s], i);
        const std::int32_t At = std::int32_t((p.From + i) * 64);
        // in a row with itself, each pair once: d above c
        if (p.WithItself) v &= At > y ? ~TWord(0) : At + 64 <= y ? 0 : ~TWord(0) << 1 << (y - At);
        for (; v; v &= v - 1) EmitPair(RhoC + Lay_.Q * y, RhoD + Lay_.Q * (At + std::countr_zero(v)));
      }
    }
  }
}

// The counter a kernel's file makes: the count, and the listing once asked for.
template <class Kernel>
class TCounter final : public TClassCounter {
 public:
  explicit TCounter(const TLayout& Lay) : Lay_(Lay), Count_(Lay) {}

  std::uint64_t Run(const TClassTables& c, std::int32_t Rho, std::int32_t Y,
                    const std::atomic<bool>* Stop) override {
    return Count_.Search(c, Rho, Y, Stop, nullptr);
  }

  std::uint64_t List(const TClassTables& c, std::int32_t Rho, std::int32_t Y,
                     const std::atomic<bool>* Stop, TSetSink& Sink) override {
    if (!List_) List_ = std::make_unique<TDepthFirst<Kernel, true>>(Lay_);
    return List_->Search(c, Rho, Y, Stop, &Sink);
  }

 private:
  const TLayout& Lay_;
  TDepthFirst<Kernel, false> Count_;
  std::unique_ptr<TDepthFirst<Kernel, true>> List_;
};

}  // namespace
}  // namespace tarnwick::family
