// The count the slow, sure way, which the count is checked against; it also
// counts and lists the one-digit families, which have no classes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "explorer.h"

namespace tarnwick::family {

// Every set of Family, members ascending, in ascending lexicographic order,
// found by trying every set of Size primes.
void ForEverySet(const TFamily& Family,
                 const std::function<void(std::span<const std::int64_t>)>& Found);

// Counts the sets of Family the same way.
std::uint64_t CountEverySet(const TFamily& Family);

}  // namespace tarnwick::family
