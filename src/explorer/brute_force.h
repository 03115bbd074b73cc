// The count the slow, sure way, which the count is checked against; it also
// counts the one-digit families, which have no classes.
#pragma once

#include <cstdint>

#include "explorer.h"

namespace tarnwick::family {

// Counts the sets of Family by trying every set of Size primes.
std::uint64_t CountEverySet(const TFamily& Family);

}  // namespace tarnwick::family
