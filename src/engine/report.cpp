#include "report.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarnwick {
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
  static const auto Orders = [] {
    std::array<std::vector<unsigned>, MaxReportMembers + 1> o;
    for (std::size_t K = 0; K < o.size(); ++K) o[K] = ReportOrder(K);
    return o;
  }();
  // The report is made in one buffer, sized for the longest, and appended at once.
  constexpr std::size_t Copy = 16;         // a member's digits are copied in one piece of this size
  constexpr std::size_t NumberChars = 20;  // an int64 with its sign
  constexpr std::size_t LineChars = 2 + MaxReportMembers * (Copy + 1) + 9 + NumberChars + 9;
  constexpr std::size_t Longest =
      32 + MaxReportMembers * (Copy + 6) + (std::size_t(1) << MaxReportMembers) * LineChars;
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
  std::array<std::array<char, Copy + NumberChars>, MaxReportMembers> Digits;
  std::array<std::size_t, MaxReportMembers> Length;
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
