#include "count_layout.h"

#include <algorithm>
#include <array>

namespace tarnwick::family {
namespace {

// n words rounded up to whole groups.
std::size_t WholeGroups(std::size_t n) {
  return (n + GroupWords - 1) / GroupWords * GroupWords;
}

}  // namespace

TLayout MakeLayout(int K, std::int32_t L, std::int64_t Lo, std::int64_t Hi, bool Down) {
  TLayout Lay;
  Lay.K = K;
  Lay.L = L;
  Lay.Lo = Lo;
  Lay.Hi = Hi;
  Lay.Down = Down;
  Lay.Positions = std::int32_t(std::max<std::int64_t>(Hi - Lo, 0) / Lay.L + 2);
  // Enough primes to skip work, few enough that a block keeps a few words.
  // A prime of the class modulus splits only the tables whose step it does
  // not divide (2 those of four members, 3 those of three and six, 5 those of
  // five), and is of no use when it divides every step. Which primes pay for
  // the blocks they add, and in what order, was measured (bench/count_sample,
  // six to eight digits): 3 for every size, 5 for two and three members (for
  // more it splits only the last tables), 2 for five and six, 11 not for five.
  static constexpr std::array<std::array<std::int32_t, 7>, MaxSize + 1> Order{{
      {},
      {},
      {3, 5, 7, 11, 13, 17, 19},
      {3, 5, 7, 11, 13, 17, 19},
      {7, 3, 11, 13, 17, 19},
      {7, 3, 2},
      {3, 2, 11, 13, 17, 19},
  }};
  for (const std::int32_t p : Order[std::size_t(K)]) {
    if (p == 0) break;  // the end of a shorter order
    bool Splits = false;
    for (int m = 1; m <= K; ++m) Splits |= L / m % p != 0;
    if (!Splits || Lay.Primes == MaxBlockPrimes || p >= Lo) continue;
    if (Lay.Positions / (Lay.Q * p) < MinBlockRows || std::size_t(Lay.Q * p) > MaxBlocks) break;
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
  // whole groups (the bits past the positions stay 0)
  Lay.BlockWords = WholeGroups((std::size_t((Lay.Positions + Lay.Q - 1) / Lay.Q) + 63) / 64);
  return Lay;
}

TLayout MakeLayout(const TFamily& f) {
  const auto [Lo, Hi] = MemberRange(f);
  return MakeLayout(f.Size, ClassModulus(f), f.Below ? FirstBlockedMember : Lo, Hi);
}

std::int64_t ClassBase(const TLayout& Lay, std::int64_t n) {
  return Lay.Down ? Lay.Hi - (Lay.Hi - n) % Lay.L : Lay.Lo + (n - Lay.Lo) % Lay.L;
}

// Words of a row of P_m: room for the largest shift of m - 1 members, a block
// beyond it, and the word a shifted read takes after the last; whole groups.
std::size_t RowWords(const TLayout& Lay, int m) {
  const std::size_t MaxShift =
      std::size_t(m - 1) * std::size_t(Lay.Positions) / std::size_t(Lay.Q) + 2;
  return WholeGroups(MaxShift / 64 + Lay.BlockWords + 2);
}

TClassTables MakeTables(const TLayout& Lay, const TPrimeTable& IsPrime, std::int64_t Base) {
  TClassTables c;
  c.Base = Base;
  for (int m = 1; m <= Lay.K; ++m) {
    const std::size_t Words = c.RowWords[std::size_t(m)] = RowWords(Lay, m) + TablePadWords;
    std::vector<TWord>& Bits = c.Bits[std::size_t(m)];
    Bits.assign(Words * std::size_t(Lay.Q), 0);
    // a mean of m members: Base + Step t, t the sum of their positions
    const std::int64_t Step = Lay.Down ? -(Lay.L / m) : Lay.L / m;
    for (std::int32_t Sigma = 0; Sigma < Lay.Q; ++Sigma) {
      TWord* Row = Bits.data() + std::size_t(Sigma) * Words;
      std::int64_t n = Base + Step * Sigma;
      for (std::size_t u = 0; u < Words * 64 && n <= Lay.Hi && n >= Lay.Lo;
           ++u, n += Step * Lay.Q) {
        if (IsPrime[std::size_t(n)]) Row[u / 64] |= TWord(1) << (u % 64);
      }
    }
    for (int i = 0; i < Lay.Primes; ++i) {
      c.Empty[std::size_t(m)][std::size_t(i)] = EmptyRow(Base, Step, Lay.P[std::size_t(i)]);
    }
  }
  return c;
}

}  // namespace tarnwick::family
