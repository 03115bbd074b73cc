// The count's plain kernel, for any processor.
#include <memory>

#include "count_kernel.h"
#include "counter.h"
#include "counter_api.h"

namespace tarnwick::family {

const TCountKernel PlainKernel{"plain", [] { return true; },
                               [](const TLayout& Lay) -> std::unique_ptr<TClassCounter> {
                                 return std::make_unique<TCounter<TPlainKernel>>(Lay);
                               }};

}  // namespace tarnwick::family
