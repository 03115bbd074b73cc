// Which kernel the count runs: the first of the list this processor supports.
#include <cstring>
#include <span>

#include "counter_api.h"
#include "explorer.h"

namespace tarnwick::family {
namespace {

// Fastest first; a new kernel is a file of its own and a line here.
std::span<const TCountKernel* const> Kernels() {
  static const TCountKernel* const All[] = {
#ifdef TARNWICK_X86_KERNELS
      &Avx512Kernel,
      &Avx2Kernel,
      &PopcntKernel,
#endif
      &PlainKernel,
  };
  return All;
}

}  // namespace

const TCountKernel& ChosenKernel(const char* Name) {
  if (Name) {
    for (const TCountKernel* k : Kernels()) {
      if (std::strcmp(k->Name, Name) == 0 && k->Supported()) return *k;
    }
  }
  static const TCountKernel& Fastest = []() -> const TCountKernel& {
    for (const TCountKernel* k : Kernels()) {
      if (k->Supported()) return *k;
    }
    return PlainKernel;
  }();
  return Fastest;
}

}  // namespace tarnwick::family

namespace tarnwick {

std::vector<std::string> CountKernels() {
  std::vector<std::string> Names;
  for (const family::TCountKernel* k : family::Kernels()) {
    if (k->Supported()) Names.emplace_back(k->Name);
  }
  return Names;
}

}  // namespace tarnwick
