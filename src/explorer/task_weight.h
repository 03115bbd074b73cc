// A first member's share of the work, which the progress bar and the split
// across machines go by.
#pragma once

#include <cmath>

#include "explorer.h"

namespace tarnwick::family {

// What is left after the first member (its positions) to a power
// bench/task_weight measured at six digits, for K = 2 ... 6 (6 carried on from
// the others): the one that fits the tasks' times. A listing walks what the
// count adds up, and distinct means change nothing either.
inline double TaskWeight(int K, double Left) {
  constexpr double Power[MaxSize + 1] = {0, 0, 1, 1, 1.6, 1.9, 2.2};
  return std::pow(Left, Power[K]);
}

}  // namespace tarnwick::family
