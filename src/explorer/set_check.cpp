/*
 * Sieves the odd numbers up to the family's largest member, then judges found sets by looking up
 * their members and means there. The constructor fills the bits that IsPrime reads. Holds goes
 * from the cheap tests to the dear ones, and Report words the failure for the caller. A stop may
 * leave the sieve partly marked: some composites then pass as prime, but no prime is ever marked,
 * so a true set does not fail for it.
 */
#include "set_check.h"

#include <bit>

#include "family.h"

#ifdef TARNWICK_WRONG_SET
#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#endif

namespace tarnwick::family {

#ifdef TARNWICK_WRONG_SET
// The tests' build only: the search hands on the set that the environment's
// TARNWICK_WRONG_SET names ("107,167,227") with its largest member one higher,
// as a fault in its kernels would, so that the tests can follow a wrong set from
// the check to its report and the exit code.
namespace {
// Gives back Set itself or a view into Copy, so Copy must live as long as the result is used.
// Naming "107,167,227" turns that set into 107, 167, 228.
template <class TMember>
std::span<const TMember> AsFound(std::span<const TMember> Set, std::array<TMember, MaxSize>& Copy) {
  // Read from the environment once, at the first call for each member type; when the variable is
  // unset the list is empty and matches no set with members.
  static const std::vector<std::int64_t> Wrong = [] {
    std::vector<std::int64_t> Members;
    const char* Named = std::getenv("TARNWICK_WRONG_SET");
    std::istringstream Text(Named ? Named : "");
    for (std::string m; std::getline(Text, m, ',');) Members.push_back(std::stoll(m));
    return Members;
  }();
  if (!std::equal(Set.begin(), Set.end(), Wrong.begin(), Wrong.end())) return Set;
  std::copy(Set.begin(), Set.end(), Copy.begin());
  ++Copy[Set.size() - 1];
  return {Copy.data(), Set.size()};
}
}  // namespace
// A macro, so that Copy_ lives in the calling method's scope while Set points into it.
#define TARNWICK_AS_FOUND(Set)          \
  std::array<TMember, MaxSize> Copy_{}; \
  Set = AsFound(Set, Copy_)
#else
#define TARNWICK_AS_FOUND(Set)
#endif

TSetCheck::TSetCheck(const TFamily& f, const std::atomic<bool>* Stop) : f_(f) {
  const TRange r = MemberRange(f);
  Lo_ = r.Lo;
  Hi_ = r.Hi;
  // Bit i stands for 2 i + 1, so Hi_ = 227 needs 114 bits, the last being bit 113, in two words.
  // The floor of 1 keeps a first word for the line that marks 1.
  const std::uint64_t Odd = std::uint64_t(std::max<std::int64_t>(Hi_, 1)) / 2 + 1;  // 1, 3, ...
  Composite_.assign((Odd + 63) / 64, 0);
  Composite_[0] |= 1;  // 1
  for (std::uint64_t i = 1; (2 * i + 1) * (2 * i + 1) <= std::uint64_t(Hi_); ++i) {
    if (Composite_[i / 64] >> (i % 64) & 1) continue;
    if (Stop && Stop->load(std::memory_order_relaxed)) return;
    const std::uint64_t p = 2 * i + 1;
    // Smaller odd multiples of p have a smaller prime factor and are marked already. A step of p
    // bits is 2 p in value: for p = 3, bits 4, 7, 10 are 9, 15, 21.
    for (std::uint64_t j = (p * p) / 2; j < Odd; j += p) Composite_[j / 64] |= std::uint64_t(1) << (j % 64);
  }
}

// The sieve has no even numbers, so 2 is answered apart; the bound on n keeps the lookup inside
// the bits.
bool TSetCheck::IsPrime(std::uint64_t n) const {
  if (n == 2) return true;
  if (n % 2 == 0 || n > std::uint64_t(Hi_)) return false;
  const std::uint64_t i = n / 2;
  return !(Composite_[i / 64] >> (i % 64) & 1);
}

template <class TMember>
bool TSetCheck::Holds(std::span<const TMember> Set) const {
  TARNWICK_AS_FOUND(Set);
  if (Set.size() != std::size_t(f_.Size)) return false;
  for (std::size_t i = 0; i < Set.size(); ++i) {
    const std::int64_t m = std::int64_t(Set[i]);
    // Strict ascent also turns away a repeated member.
    if (m < Lo_ || m > Hi_ || (i > 0 && m <= std::int64_t(Set[i - 1]))) return false;
    if (!IsPrime(std::uint64_t(m))) return false;
  }
  // Each mask picks a subset; single members were looked up above. For {107, 167, 227}, mask 5
  // picks 107 and 227: the sum 334 is even and the mean 167 is prime. The other means are 137, 197
  // and 167, so the set holds, but not for Distinct, as 167 comes more than once.
  for (std::uint32_t Mask = 1; Mask < (1u << Set.size()); ++Mask) {
    const int n = std::popcount(Mask);
    if (n < 2) continue;
    std::uint64_t Sum = 0;
    for (std::size_t i = 0; i < Set.size(); ++i) {
      if (Mask >> i & 1) Sum += std::uint64_t(Set[i]);
    }
    if (Sum % std::uint64_t(n) != 0 || !IsPrime(Sum / std::uint64_t(n))) return false;
  }
  return !f_.Distinct || MeansDiffer(Set);
}

template <class TMember>
std::string TSetCheck::Report(std::span<const TMember> Set) const {
  // Changed the same way as in Holds, so the message names the set that failed there.
  TARNWICK_AS_FOUND(Set);
  std::string Members;
  for (const TMember m : Set) Members += (Members.empty() ? "" : ", ") + std::to_string(m);
  return "the set {" + Members + "} was found but fails the second check of its means; " +
         "this is a bug in tarnwick, please report it";
}

// The templates' bodies are in this source file, so the member types that other files use are
// instantiated here.
template bool TSetCheck::Holds(std::span<const std::int32_t>) const;
template bool TSetCheck::Holds(std::span<const std::int64_t>) const;
template std::string TSetCheck::Report(std::span<const std::int32_t>) const;
template std::string TSetCheck::Report(std::span<const std::int64_t>) const;

}  // namespace tarnwick::family
