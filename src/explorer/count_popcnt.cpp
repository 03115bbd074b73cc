// The count's plain kernel built with the popcount instruction, for x86-64
// processors that have it but not AVX2.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "count_layout.h"
#include "counter_api.h"

// Only the code below uses the instruction (see count_avx2.cpp).
#pragma GCC push_options
#pragma GCC target("popcnt")
#include "count_kernel.h"
#include "counter.h"

namespace tarnwick::family {

const TCountKernel PopcntKernel{"popcnt", [] { return bool(__builtin_cpu_supports("popcnt")); },
                                [](const TLayout& Lay) -> std::unique_ptr<TClassCounter> {
                                  return std::make_unique<TCounter<TPlainKernel>>(Lay);
                                }};

}  // namespace tarnwick::family
#pragma GCC pop_options
