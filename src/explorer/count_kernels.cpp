// Which kernel the count runs: the first of the list this processor supports.
#include "counter_api.h"

namespace tarnwick::family {

const TCountKernel& ChosenKernel() {
  // Fastest first; a new kernel is a file of its own and a line here.
  static const TCountKernel* const Kernels[] = {
#ifdef TARNWICK_X86_KERNELS
      &Avx2Kernel,
      &PopcntKernel,
#endif
      &PlainKernel,
  };
  static const TCountKernel& Chosen = [&]() -> const TCountKernel& {
    for (const TCountKernel* k : Kernels) {
      if (k->Supported()) return *k;
    }
    return PlainKernel;
  }();
  return Chosen;
}

}  // namespace tarnwick::family
