// A first member's share of the work, which the progress bar and the split
// across machines go by.
#pragma once

#include <cmath>

#include "explorer.h"

namespace tarnwick::family {

// What is left after the first member (its positions) to a power, per K = 2 ... 6:
// the one under which the weight done tracks the time taken through whole
// seven-digit counts (--progress json against the elapsed time, the mean of runs on a
// loaded machine; K = 2 is over too soon to tell and stays at 1, K = 6 is
// carried on). Fixed costs
// make bench/task_weight's least-squares power too low; its share of the
// heaviest tenth agrees better. A listing walks what the count adds up, and
// distinct means change nothing either.
inline double TaskWeight(int K, double Left) {
  constexpr double Power[MaxSize + 1] = {0, 0, 1, 1.7, 2.5, 1.9, 2.2};
  return std::pow(Left, Power[K]);
}

}  // namespace tarnwick::family
