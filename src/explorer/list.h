// What listing shares with the memory estimate: its unit of work.
#pragma once

#include <cstdint>

namespace tarnwick::family {

// The sets that start with one member; the units are in ascending order of it.
struct TListTask {
  std::uint32_t Class, Index;  // the set's first member
  std::uint64_t Weight;        // a guess at its share of the work
};

}  // namespace tarnwick::family

namespace tarnwick {
struct TFamily;
struct TExploreOptions;

// Counts Family's sets as the listing finds them, one by one (for Distinct,
// which the count's tables cannot tell).
std::uint64_t CountListed(const TFamily& Family, const TExploreOptions& Options);
}  // namespace tarnwick
