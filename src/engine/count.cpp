// Counting a family without listing its sets: a set's conditions become
// shifted bitsets of primes, and the last two members of every set are
// counted together, as pairs, by popcounts of their AND.
//
// Why this holds. Members of one set share one residue class r mod L (see
// ClassModulus), and every subset size m from 1 to K divides L (L holds every
// m < K, and 4 and 3, and K itself: K = 2, 3, 4 divide 12, K = 5, 6 divide 60).
// Number the class's D-digit numbers Base + L x, x = 0, 1, ... (Base its
// smallest). A subset of m members at positions summing to t has the mean
// (m Base + L t) / m = Base + (L / m) t: always whole, and prime exactly when
// bit t of the fixed table P_m (bit t set when Base + (L / m) t is prime) is
// set. So with members at x1 < ... < xk chosen, the positions x > xk that can
// join are the members (P_1) for which, for every subset S of the chosen, bit
// x + sum(S) of P_(|S|+1) is set: an AND of the tables shifted by the subsets'
// sums. The last member is never listed, only counted, and the one before it
// is read only as the bits of a row (see TCounter).
//
// Blocks. A table's bits are laid out by x mod Q, Q a product of small primes p
// outside L and below the smallest member: row sigma of P_m holds the bits
// sigma + Q u. When Base + (L / m) sigma is a multiple of p, so is every number
// of the row, and none is prime (each is above p): the row is empty. Whether the
// block of positions x = rho mod Q survives the shift by t therefore depends on
// (rho + t) mod p alone, and a set's earlier members rule out most blocks for
// the next one before any word is read (for three members mod 5, typically all
// but one of the five).
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "explorer.h"
#include "family.h"

// The popcount instruction and AVX2 are not in the baseline x86-64 set; pick
// them at run time.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && !defined(__clang__) && \
    !defined(TARNWICK_PORTABLE)
#define TARNWICK_WITH_POPCOUNT __attribute__((target_clones("arch=x86-64-v3", "popcnt", "default")))
#define TARNWICK_VECTORS 1
#include <immintrin.h>
#define TARNWICK_INLINE inline __attribute__((always_inline))
#else
#define TARNWICK_WITH_POPCOUNT
#define TARNWICK_INLINE inline
#define TARNWICK_VECTORS 0
#endif

namespace tarnwick {
namespace {

using TWord = std::uint64_t;
constexpr int MaxBlockPrimes = 3;
constexpr std::size_t MaxBlocks = 4096;  // the largest block modulus, with room
// Rows a block keeps at the least. The tests' build asks for fewer, so that
// five digits split into as many blocks as seven do here.
#ifdef TARNWICK_BLOCK_ROWS
constexpr std::int32_t MinBlockRows = TARNWICK_BLOCK_ROWS;
#else
constexpr std::int32_t MinBlockRows = 512;
#endif

// What every class of one family shares: the moduli and the block layout.
struct TLayout {
  int K = 0;
  std::int32_t L = 1;  // the class modulus
  std::int32_t Q = 1;  // the block modulus, the product of P
  int Primes = 0;      // how many of P are used
  std::array<std::int32_t, MaxBlockPrimes> P{};
  std::array<std::vector<std::uint16_t>, MaxBlockPrimes>
      Crt;  // [i][r]: the block's share, r mod P[i]
  std::array<std::vector<std::uint8_t>, MaxBlockPrimes> Mod;  // [i][t]: t mod P[i], for t < Q
  std::int32_t Positions = 0;  // x runs from 0 to Positions - 1 in every class
  std::size_t BlockWords = 0;  // words of one block's row of positions
};

// One residue class: its tables P_1 ... P_K, Q rows each.
struct TClassTables {
  std::int64_t Base = 0;
  std::array<std::size_t, MaxSize + 1> RowWords{};
  std::array<std::vector<TWord>, MaxSize + 1> Bits;
  // [m][i]: the row residue mod P[i] whose numbers are multiples of P[i]
  std::array<std::array<std::uint8_t, MaxBlockPrimes>, MaxSize + 1> Empty{};

  const TWord* Row(int m, std::int32_t Sigma) const {
    return Bits[std::size_t(m)].data() + std::size_t(Sigma) * RowWords[std::size_t(m)];
  }
};

TLayout MakeLayout(const TFamily& f) {
  TLayout Lay;
  Lay.K = f.Size;
  Lay.L = family::ClassModulus(f);
  const auto [Lo, Hi] = family::DigitRange(f.Digits);
  Lay.Positions = (Hi - Lo) / Lay.L + 2;
  // Enough primes to skip work, few enough that a block keeps a few words.
  for (const std::int32_t p : {5, 7, 11, 13, 17, 19}) {
    if (Lay.Primes == MaxBlockPrimes || Lay.L % p == 0 || p >= Lo) continue;
    if (Lay.Positions / (Lay.Q * p) < MinBlockRows) break;
    Lay.P[std::size_t(Lay.Primes++)] = p;
    Lay.Q *= p;
  }
  for (int i = 0; i < Lay.Primes; ++i) {
    const std::int32_t p = Lay.P[std::size_t(i)];
    std::int32_t e = 0;  // 1 mod p, 0 mod the others
    while (e % p != 1) e += Lay.Q / p;
    for (std::int32_t r = 0; r < p; ++r) {
      Lay.Crt[std::size_t(i)].push_back(std::uint16_t(std::int64_t(r) * e % Lay.Q));
    }
    for (std::int32_t t = 0; t < Lay.Q; ++t) Lay.Mod[std::size_t(i)].push_back(std::uint8_t(t % p));
  }
  // whole groups of four words (the bits past the positions stay 0)
  Lay.BlockWords = ((std::size_t((Lay.Positions + Lay.Q - 1) / Lay.Q) + 63) / 64 + 3) / 4 * 4;
  return Lay;
}

// Words of a row of P_m: room for the largest shift of m - 1 members, a block
// beyond it, and the word a shifted read takes after the last; whole groups of four.
std::size_t RowWords(const TLayout& Lay, int m) {
  const std::size_t MaxShift =
      std::size_t(m - 1) * std::size_t(Lay.Positions) / std::size_t(Lay.Q) + 2;
  return (MaxShift / 64 + Lay.BlockWords + 2 + 3) / 4 * 4;
}

TClassTables MakeTables(const TLayout& Lay, const family::TPrimeTable& IsPrime, std::int64_t Base,
                        std::int64_t Hi) {
  TClassTables c;
  c.Base = Base;
  for (int m = 1; m <= Lay.K; ++m) {
    // padded: G_(m-1) reads its rows of P_m shifted by up to a row of positions
    const std::size_t Words = c.RowWords[std::size_t(m)] = RowWords(Lay, m) + 8;
    std::vector<TWord>& Bits = c.Bits[std::size_t(m)];
    Bits.assign(Words * std::size_t(Lay.Q), 0);
    const std::int64_t Step = Lay.L / m;
    for (std::int32_t Sigma = 0; Sigma < Lay.Q; ++Sigma) {
      TWord* Row = Bits.data() + std::size_t(Sigma) * Words;
      std::int64_t n = Base + Step * Sigma;
      for (std::size_t u = 0; u < Words * 64 && n <= Hi; ++u, n += Step * Lay.Q) {
        if (IsPrime[std::size_t(n)]) Row[u / 64] |= TWord(1) << (u % 64);
      }
    }
    for (int i = 0; i < Lay.Primes; ++i) {
      const std::int32_t p = Lay.P[std::size_t(i)];
      std::int32_t Sigma = 0;
      while ((Base + Step * Sigma) % p != 0) ++Sigma;
      c.Empty[std::size_t(m)][std::size_t(i)] = std::uint8_t(Sigma);
    }
  }
  return c;
}

// A shifted read: bits Shift ... Shift + 63 of the row from word w on.
TARNWICK_INLINE TWord At(const TWord* Row, unsigned Shift, std::size_t w) {
  return (Row[w] >> Shift) | (Row[w + 1] << 1 << (63 - Shift));
}

// Candidates & every stream, from position From to the end of the block's
// Words: stored into Out (Store), or only counted.
template <int Streams, bool Store>
TARNWICK_INLINE std::uint64_t Combine(const TWord* In, TWord* Out, std::size_t From,
                                      std::size_t Words, const TWord* const* Row,
                                      const unsigned* Shift) {
  std::uint64_t Count = 0;
  std::size_t w = From / 64;
  TWord Mask = ~TWord(0) << (From % 64);
#if TARNWICK_VECTORS
  // Four words at a time from the four-word boundary below From, the words
  // before From masked off: blocks are whole groups of four, so none is left.
  typedef TWord TFour __attribute__((vector_size(32)));
  const auto Load = [](TFour& v, const TWord* p) { std::memcpy(&v, p, sizeof v); };
  TFour v, Lo, Hi, Keep;
  const std::size_t Start = w & ~std::size_t(3);
  for (std::size_t i = 0; i < 4; ++i)
    Keep[i] = Start + i < w ? 0 : Start + i == w ? Mask : ~TWord(0);
  for (w = Start; w < Words; w += 4) {
    Load(v, In + w);
    v &= Keep;
    Keep = ~TFour{};
    for (int s = 0; s < Streams; ++s) {
      Load(Lo, Row[s] + w);
      Load(Hi, Row[s] + w + 1);
      v &= (Lo >> Shift[s]) | (Hi << 1 << (63 - Shift[s]));
    }
    if constexpr (Store)
      std::memcpy(Out + w, &v, sizeof v);
    else
      Count += std::uint64_t(std::popcount(v[0]) + std::popcount(v[1]) + std::popcount(v[2]) +
                             std::popcount(v[3]));
  }
#endif
  for (; w < Words; ++w, Mask = ~TWord(0)) {
    TWord v = In[w] & Mask;
    for (int s = 0; s < Streams; ++s) v &= At(Row[s], Shift[s], w);
    if constexpr (Store)
      Out[w] = v;
    else
      Count += std::uint64_t(std::popcount(v));
  }
  return Count;
}

// The last two members, c and d, are counted together (see TCounter): the sum,
// over every c in the bits of FR (words From to End), of the bits set in
// In & every stream, stream s read from c's position plus Offset[s] on; over
// Span words, a whole number of groups of four.
template <int Streams>
struct TRowPair {
  const TWord* FR;
  std::size_t From, End;
  const TWord* In;
  std::size_t Span;
  std::array<const TWord*, Streams> Row;
  std::array<std::size_t, Streams> Offset;
  bool WithItself;  // d's row is c's own: count c = d too
};

// What a row pair sums: pairs (c, d), and pairs c = d.
struct TPairSums {
  std::uint64_t Pairs = 0, Same = 0;
};

// Whether c at y meets the conditions with itself as d: stream s at c + d is
// read at Offset[s] + 2 y, less the words In starts after.
template <int Streams>
TARNWICK_INLINE std::uint64_t WithItself(const TRowPair<Streams>& p, std::size_t y) {
  TWord All = 1;
  for (std::size_t s = 0; s < Streams; ++s) {
    const std::size_t u = p.Offset[s] - p.From * 64 + 2 * y;
    All &= p.Row[s][u / 64] >> (u % 64);
  }
  return All & 1;
}

template <int Streams>
TPairSums SumRowPairPlainly(const TRowPair<Streams>& p) {
  std::uint64_t Count = 0, Same = 0;
  for (std::size_t w = p.From; w < p.End; ++w) {
    for (TWord Bits = p.FR[w]; Bits; Bits &= Bits - 1) {
      const std::size_t y = w * 64 + std::size_t(std::countr_zero(Bits));
      if (p.WithItself) Same += WithItself(p, y);
      for (std::size_t i = 0; i < p.Span; ++i) {
        TWord v = p.In[i];
        for (int s = 0; s < Streams; ++s) {
          const std::size_t u = y + p.Offset[std::size_t(s)];
          v &= At(p.Row[std::size_t(s)] + u / 64, unsigned(u % 64), i);
        }
        Count += std::uint64_t(std::popcount(v));
      }
    }
  }
  return {Count, Same};
}

#if TARNWICK_VECTORS
#define TARNWICK_AVX2 __attribute__((target("avx2,popcnt")))

TARNWICK_AVX2 inline __m256i Load(const TWord* w) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
}

// The same with AVX2: four words at a time, counted by a nibble lookup, since
// taking the words apart for the popcount instruction costs more than the count.
template <int Streams>
TARNWICK_AVX2 TPairSums SumRowPairAvx2(const TRowPair<Streams>& p) {
  std::uint64_t Same = 0;
  const __m256i Nibbles = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1,
                                           2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i Low = _mm256_set1_epi8(0x0f);
  __m256i Total = _mm256_setzero_si256();
  for (std::size_t w = p.From; w < p.End; ++w) {
    for (TWord Bits = p.FR[w]; Bits; Bits &= Bits - 1) {
      const std::size_t y = w * 64 + std::size_t(std::countr_zero(Bits));
      if (p.WithItself) Same += WithItself(p, y);
      std::array<const TWord*, Streams> Row;
      __m128i Right[Streams], Left[Streams];
      for (std::size_t s = 0; s < Streams; ++s) {
        const std::size_t u = y + p.Offset[s];
        Row[s] = p.Row[s] + u / 64;
        Right[s] = _mm_cvtsi64_si128(std::int64_t(u % 64));
        Left[s] = _mm_cvtsi64_si128(std::int64_t(64 - u % 64));  // 64 shifts all out
      }
      for (std::size_t i = 0; i < p.Span; i += 4) {
        __m256i v = Load(p.In + i);
        for (std::size_t s = 0; s < Streams; ++s) {
          v = _mm256_and_si256(v, _mm256_or_si256(_mm256_srl_epi64(Load(Row[s] + i), Right[s]),
                                                  _mm256_sll_epi64(Load(Row[s] + i + 1), Left[s])));
        }
        const __m256i n = _mm256_add_epi8(
            _mm256_shuffle_epi8(Nibbles, _mm256_and_si256(v, Low)),
            _mm256_shuffle_epi8(Nibbles, _mm256_and_si256(_mm256_srli_epi16(v, 4), Low)));
        Total = _mm256_add_epi64(Total, _mm256_sad_epu8(n, _mm256_setzero_si256()));
      }
    }
  }
  return {std::uint64_t(_mm256_extract_epi64(Total, 0) + _mm256_extract_epi64(Total, 1) +
                        _mm256_extract_epi64(Total, 2) + _mm256_extract_epi64(Total, 3)),
          Same};
}
#endif

template <int Streams>
TPairSums SumRowPair(const TRowPair<Streams>& p) {
#if TARNWICK_VECTORS
  static const bool Avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  if (Avx2) return SumRowPairAvx2(p);
#endif
  return SumRowPairPlainly(p);
}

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
class TCounter {
 public:
  explicit TCounter(const TLayout& Lay) : Lay_(Lay) {
    Cand_.assign(std::size_t(Lay.K) * std::size_t(Lay.Q) * Lay.BlockWords, 0);
    const std::size_t Q = std::size_t(Lay.Q);
    Cache_[2].Keys = Q;
    Cache_[3].Keys = Lay.K > 3 && Q <= 35 ? Q * Q : 0;  // as CountMemory counts
    for (TOpenCache& c : Cache_) {
      c.Blocks.assign(c.Keys * Q, 0);
      c.Size.assign(c.Keys, 0);
      c.Run.assign(c.Keys, 0);
      c.Allowed.assign(c.Keys, {});
    }
    for (int m = 1; m < Lay.K; ++m) {
      GWords_[std::size_t(m)] = RowWords(Lay, m);
      G_[std::size_t(m)].assign(GWords_[std::size_t(m)] * std::size_t(Lay.Q), 0);
    }
  }

  // The sets of class c whose smallest member sits at x = Rho + Q Y.
  TARNWICK_WITH_POPCOUNT
  std::uint64_t Run(const TClassTables& c, std::int32_t Rho, std::int32_t Y,
                    const std::atomic<bool>* Stop) {
    c_ = &c;
    Stop_ = Stop;
    Count_ = 0;
    if (++RunNo_ == 0) {
      for (TOpenCache& Cache : Cache_) std::fill(Cache.Run.begin(), Cache.Run.end(), RunNo_);
      ++RunNo_;
    }
    At_[0] = {Rho, Y};
    const std::int32_t Xa = Rho + Lay_.Q * Y;
    auto& Allowed = Allowed_[1];
    for (int i = 0; i < Lay_.Primes; ++i) {
      const std::int32_t p = Lay_.P[std::size_t(i)];
      XaMod_[std::size_t(i)] = Xa % p;
      std::int32_t Dead = std::int32_t(c.Empty[2][std::size_t(i)]) - XaMod_[std::size_t(i)];
      if (Dead < 0) Dead += p;
      Allowed[std::size_t(i)] = ((std::uint32_t(1) << p) - 1) &
                                ~(std::uint32_t(1) << c.Empty[1][std::size_t(i)]) &
                                ~(std::uint32_t(1) << Dead);
    }
    if (Lay_.K == 2) {
      // P_1 & P_2 shifted by x_a, above x_a, counted where it is read.
      const std::size_t Open = OpenBlocks(Allowed, Blocks_[1]);
      for (std::size_t b = 0; b < Open; ++b) {
        const std::int32_t r = Blocks_[1][b];
        const std::int32_t From = Y + (r <= Rho);
        const auto [Row, Shift] = Shifted(2, Xa, r);
        Count_ += Combine<1, false>(c.Row(1, r), nullptr, std::size_t(From), Lay_.BlockWords, &Row,
                                    &Shift);
      }
      return Count_;
    }
    for (int m = 1; m < Lay_.K; ++m) {  // G_m
      TWord* Out = G_[std::size_t(m)].data();
      const std::size_t Words = GWords_[std::size_t(m)];
      for (std::int32_t Sigma = 0; Sigma < Lay_.Q; ++Sigma, Out += Words) {
        const auto [Row, Shift] = Shifted(m + 1, Xa, Sigma);
        Combine<1, true>(c.Row(m, Sigma), Out, 0, Words, &Row, &Shift);
      }
    }
    const std::size_t Open = OpenBlocks(Allowed, Blocks_[1]);
    if (Lay_.K == 3) {
      // F is G_1 above x_a
      for (std::size_t b = 0; b < Open; ++b) {
        const std::int32_t r = Blocks_[1][b];
        const std::size_t From = std::size_t(Y + (r <= Rho));
        TWord* Row = G_[1].data() + std::size_t(r) * GWords_[1];
        std::fill_n(Row, From / 64, 0);
        Row[From / 64] &= ~TWord(0) << (From % 64);
      }
      Pairs<1>(1, Y, Blocks_[1].data(), Open, G_[1].data(), GWords_[1]);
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
  struct TAt {
    std::int32_t Rho, Y;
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
    At_[std::size_t(j)] = {Rho, Y};
    const std::size_t Bit = std::size_t(1) << (j - 1);
    for (std::size_t m = 0; m < Bit; ++m) {
      TSum s{Sums_[m].Div + Y, Sums_[m].Mod + Rho};
      if (s.Mod >= Lay_.Q) s.Mod -= Lay_.Q, ++s.Div;
      Sums_[m | Bit] = s;
    }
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

  // Members up to k - 1 are chosen (the latest at Y), and F (rows of Words
  // words, open in Blocks) holds the candidates for member k above the latest:
  // counts the pairs that close a set (Streams = 2^(k - 1)).
  template <int Streams>
  TARNWICK_INLINE void Pairs(int k, std::int32_t Y, const std::uint16_t* Blocks, std::size_t Open,
                             const TWord* F, std::size_t Words);

  const TLayout& Lay_;
  const TClassTables* c_ = nullptr;
  const std::atomic<bool>* Stop_ = nullptr;
  std::uint64_t Count_ = 0;
  std::array<TSum, std::size_t(1) << (MaxSize - 1)> Sums_{};  // [mask of members 1 ...]
  std::array<TAt, MaxSize> At_{};                             // the chosen members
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
  std::array<TOpenCache, 4> Cache_;  // [k], k = 2, 3
  std::uint32_t RunNo_ = 0;
  std::vector<TWord> Cand_;                    // [k][rho][word]: candidates for member k, k >= 2
  std::array<std::vector<TWord>, MaxSize> G_;  // [m]: G_m for the current first member
  std::array<std::size_t, MaxSize> GWords_{};  // [m]: words of a row of G_m
};

template <int Streams>
std::pair<const std::uint16_t*, std::size_t> TCounter::OpenFor(
    int k, std::int32_t RhoJ, const std::array<int, Streams>& M,
    const std::array<TSum, Streams>& Sum) {
  const int j = k - 1;
  auto& Allowed = Allowed_[std::size_t(k)];
  // With the first member fixed for the run, the open blocks depend only on
  // the residues of the later members: looked up once worked out.
  TOpenCache* Cache = nullptr;
  std::size_t Key = 0;
  if constexpr (Streams <= 2) {
    if (k < int(Cache_.size()) && Cache_[std::size_t(k)].Keys) {
      Cache = &Cache_[std::size_t(k)];
      Key = k == 2 ? std::size_t(RhoJ)
                   : std::size_t(At_[1].Rho) * std::size_t(Lay_.Q) + std::size_t(RhoJ);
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
      // G_m's empty rows: those of P_m and those P_(m+1) is read at from x_a on.
      const std::int32_t p = Lay_.P[std::size_t(i)];
      const std::int32_t t = Lay_.Mod[std::size_t(i)][std::size_t(s.Mod)];
      std::int32_t Dead1 = std::int32_t(c_->Empty[std::size_t(M[Rest])][std::size_t(i)]) - t;
      std::int32_t Dead2 = std::int32_t(c_->Empty[std::size_t(M[Rest]) + 1][std::size_t(i)]) - t -
                           XaMod_[std::size_t(i)];
      if (Dead1 < 0) Dead1 += p;
      if (Dead2 < 0) Dead2 += p;
      if (Dead2 < 0) Dead2 += p;
      Allowed[std::size_t(i)] &= ~(std::uint32_t(1) << Dead1) & ~(std::uint32_t(1) << Dead2);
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

template <int Streams>
void TCounter::Level(int k, const std::int32_t RhoJ, const std::int32_t YJ) {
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
  const std::size_t W0 = std::size_t(YJ) / 64 & ~std::size_t(3);
  std::array<const TWord*, Streams> Row;
  std::array<unsigned, Streams> Shift;
  for (std::size_t b = 0; b < Open; ++b) {
    const std::int32_t Rho = Blocks[b];
    const std::int32_t From = YJ + (Rho <= RhoJ);  // the first position above member j
    TWord* Into = Out + std::size_t(Rho) * Lay_.BlockWords;
    // the pairs read the rows from the group of four that holds YJ on
    std::fill_n(Into + W0, std::min<std::size_t>(4, Lay_.BlockWords - W0), 0);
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
    Combine<Streams, true>(BlockIn, Into, std::size_t(From), Lay_.BlockWords, Row.data(),
                           Shift.data());
  }
  if (k + 2 == Lay_.K) return Pairs<Streams * 2>(k, YJ, Blocks, Open, Out, Lay_.BlockWords);
  for (std::size_t b = 0; b < Open; ++b) {
    const std::int32_t Rho = Blocks[b];
    const std::int32_t From = YJ + (Rho <= RhoJ);
    const TWord* Words = Out + std::size_t(Rho) * Lay_.BlockWords;
    for (std::size_t w = std::size_t(From) / 64; w < Lay_.BlockWords; ++w) {
      for (TWord Bits = Words[w]; Bits; Bits &= Bits - 1) {
        const std::int32_t Y = std::int32_t(w * 64) + std::countr_zero(Bits);
        Add(k, Rho, Y);
        if constexpr (Streams * 2 < (1 << (MaxSize - 3))) Level<Streams * 2>(k + 1, Rho, Y);
      }
    }
  }
}

template <int Streams>
void TCounter::Pairs(int k, std::int32_t Y, const std::uint16_t* Blocks, std::size_t Open,
                     const TWord* F, std::size_t Words) {
  const std::size_t W0 = std::size_t(Y) / 64 & ~std::size_t(3), Span = Lay_.BlockWords - W0;
  // The streams: every subset S of members 1 ... k - 1, as (|S| + 2, sum).
  std::array<int, Streams> M{};
  for (std::size_t S = 0; S < Streams; ++S) M[S] = std::popcount(S) + 2;
  std::uint64_t Twice = 0, Once = 0, Same = 0;
  for (std::size_t i = 0; i < Open; ++i) {
    if (Stop_ && Stop_->load(std::memory_order_relaxed)) return;
    const std::int32_t R = Blocks[i];
    const TWord* FR = F + std::size_t(R) * Words;
    // the rows open for d, with c in row R: c is the latest of S with c added
    std::array<TSum, Streams> Sum{};
    for (std::size_t S = 0; S < Streams; ++S) {
      Sum[S] = {0, Sums_[S].Mod + R};
      if (Sum[S].Mod >= Lay_.Q) Sum[S].Mod -= Lay_.Q;
    }
    const auto [Rows, OpenD] = OpenFor<Streams>(k + 1, R, M, Sum);
    for (std::size_t d = 0; d < OpenD; ++d) {
      const std::int32_t D = Rows[d];
      if (D < R) continue;
      TRowPair<Streams> p{FR, W0, Lay_.BlockWords, F + std::size_t(D) * Words + W0, Span,
                          {}, {}, D == R};
      for (std::size_t S = 0; S < Streams; ++S) {
        const std::size_t m = std::size_t(M[S]);
        const std::int32_t t = Sums_[S].Mod + R + D;
        p.Row[S] = G_[m].data() + std::size_t(t % Lay_.Q) * GWords_[m];
        p.Offset[S] = std::size_t(Sums_[S].Div + t / Lay_.Q) + W0 * 64;
      }
      const TPairSums n = SumRowPair(p);
      (D == R ? Once : Twice) += n.Pairs;
      Same += n.Same;
    }
  }
  Count_ += (2 * Twice + Once - Same) / 2;
}

struct TTask {
  std::uint32_t Class;
  std::int32_t Rho, Y;
  double Weight;  // a guess at its share of the work
};

}  // namespace

std::uint64_t CountFamily(const TFamily& Family, const TExploreOptions& Options, bool* WasStopped) {
  const auto Stopped = [&] { return family::Stopped(Options.Stop); };
  const auto Finish = [&](std::uint64_t n) {
    if (WasStopped) *WasStopped = Stopped();
    return n;
  };
  if (Family.Digits < 2) return Finish(CountFamilyPlainly(Family));  // four primes, no classes

  const TLayout Lay = MakeLayout(Family);
  const auto [Lo, Hi] = family::DigitRange(Family.Digits);
  const family::TPrimeTable IsPrime = family::Sieve(Hi, Options.Stop);
  if (Stopped()) return Finish(0);

  // The classes: the residues mod L that D-digit primes take.
  std::vector<TClassTables> Classes;
  std::vector<std::int32_t> ClassOf(std::size_t(Lay.L), -1);
  std::vector<TTask> Tasks;
  for (std::int32_t n = Lo; n <= Hi; ++n) {
    if (!IsPrime[std::size_t(n)]) continue;
    std::int32_t& Class = ClassOf[std::size_t(n % Lay.L)];
    if (Class < 0) {
      Class = std::int32_t(Classes.size());
      Classes.emplace_back().Base = Lo + ((n - Lo) % Lay.L);
    }
    const std::int32_t x = std::int32_t((n - Classes[std::size_t(Class)].Base) / Lay.L);
    const double Rest = double(Lay.Positions - x);
    Tasks.push_back(
        {std::uint32_t(Class), x % Lay.Q, x / Lay.Q, Family.Size == 2 ? Rest : Rest * Rest});
  }
  // the tables, a class a thread
  family::ParallelFor(Classes.size(), std::min<int>(Options.Jobs, int(Classes.size())),
                      [&](std::size_t i) {
                        if (!Stopped()) Classes[i] = MakeTables(Lay, IsPrime, Classes[i].Base, Hi);
                      });
  if (Stopped()) return Finish(0);
  double TotalWeight = 0;
  for (const TTask& t : Tasks) TotalWeight += t.Weight;

  std::atomic<std::uint64_t> Total{0};
  std::atomic<std::size_t> Next{0};
  std::atomic<std::uint64_t> DoneWeight{0};  // in thousandths of the total
  std::size_t Running = std::size_t(std::max(Options.Jobs, 1));
  std::mutex Lock;
  std::condition_variable Finished;
  const auto Work = [&] {
    TCounter Counter(Lay);
    std::uint64_t Count = 0;
    double Done = 0;
    for (std::size_t t; !Stopped() && (t = Next.fetch_add(1)) < Tasks.size();) {
      const TTask& Task = Tasks[t];
      Count += Counter.Run(Classes[Task.Class], Task.Rho, Task.Y, Options.Stop);
      Done += Task.Weight;
      if (Done > TotalWeight / 4096) {
        DoneWeight += std::uint64_t(Done / TotalWeight * 1e9);
        Done = 0;
      }
    }
    Total += Count;
    std::lock_guard Hold(Lock);
    if (--Running == 0) Finished.notify_all();
  };
  {
    std::vector<std::jthread> Pool;
    for (int t = 0; t < std::max(Options.Jobs, 1); ++t) Pool.emplace_back(Work);
    std::unique_lock Hold(Lock);
    while (!Finished.wait_for(Hold, std::chrono::milliseconds(50), [&] { return Running == 0; })) {
      if (Options.Progress) Options.Progress(std::min(1.0, double(DoneWeight.load()) / 1e9));
    }
  }
  return Finish(Total.load());
}

namespace family {

std::uint64_t CountMemory(const TFamily& f, int Jobs) {
  const std::uint64_t Sieve = std::uint64_t(DigitRange(f.Digits).Hi) + 1;
  const std::uint64_t Tasks = PrimesOfDigits(f.Digits) * sizeof(TTask);
  if (f.Digits < 2) return Sieve + Tasks;
  const TLayout Lay = MakeLayout(f);
  std::uint64_t Tables = 0, Thread = std::uint64_t(Lay.K) * std::uint64_t(Lay.Q) * Lay.BlockWords;
  for (int m = 1; m <= f.Size; ++m) {
    Tables += (RowWords(Lay, m) + 8) * std::uint64_t(Lay.Q);
    if (m < f.Size) Thread += RowWords(Lay, m) * std::uint64_t(Lay.Q);
  }
  // the open-block caches: entries of Q blocks, a size, a stamp and the allowed residues
  const std::uint64_t Q = std::uint64_t(Lay.Q), Entry = Q * 2 + 8 + 4 * MaxBlockPrimes;
  Thread += (Q * Entry + (f.Size > 3 && Q <= 35 ? Q * Q * Entry : 0) + 7) / 8;
  const std::uint64_t Words = Classes(Lay.L) * Tables + std::uint64_t(std::max(Jobs, 1)) * Thread;
  return Sieve + Tasks + Words * sizeof(TWord);
}

}  // namespace family
}  // namespace tarnwick
