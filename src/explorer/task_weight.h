// A first member's share of the work, which the progress bar and the split
// across machines go by.
#pragma once

#include <cmath>

#include "explorer.h"

namespace tarnwick::family {

enum class TWork { Count, List };

// What is left after the first member (the count's positions, the listing's
// members in its class) to a power bench/task_weight measured at six digits,
// for K = 2 ... 6 (6 carried on from the others): for the count, the one that
// fits the tasks' times; for the listing, the one that gives the tenth of the
// tasks with the most left its measured share of the time, since the fit over
// every task, pulled by the many light ones, gives it too little (2.7, not 3.3,
// for five members). Distinct means change neither.
inline double TaskWeight(TWork Work, int K, double Left) {
  constexpr double Power[2][MaxSize + 1] = {
      {0, 0, 1, 1, 1.6, 1.9, 2.2},    // counted
      {0, 0, 1.1, 2, 3.2, 3.3, 3.5},  // listed
  };
  return std::pow(Left, Power[int(Work)][K]);
}

}  // namespace tarnwick::family
