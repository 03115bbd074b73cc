// The count's kernels as the count picks them: one per instruction set, chosen
// once, at run time, for the processor the count runs on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "count_layout.h"

namespace tarnwick::family {

// Receives each set a listing finds: its members' positions in the class,
// ascending. Sets of three or more come grouped by their second position, the
// groups ascending, in no order within a group; sets of two in no order.
class TSetSink {
 public:
  virtual void Found(std::span<const std::int32_t> Positions) = 0;

 protected:
  ~TSetSink() = default;
};

// Counts the sets of one class that start with one member; one per thread.
class TClassCounter {
 public:
  virtual ~TClassCounter() = default;
  // The sets of class c whose first member (the smallest, or the largest in a
  // layout counted down) sits at x = Rho + Q Y.
  virtual std::uint64_t Run(const TClassTables& c, std::int32_t Rho, std::int32_t Y,
                            const std::atomic<bool>* Stop) = 0;
  // The same sets handed to Sink, by the same search: where the count adds up
  // the bits of the candidates for the last members, the listing walks them.
  // Returns their number.
  virtual std::uint64_t List(const TClassTables& c, std::int32_t Rho, std::int32_t Y,
                             const std::atomic<bool>* Stop, TSetSink& Sink) = 0;
};

// A kernel: its name, whether this processor runs it, and its counter.
struct TCountKernel {
  const char* Name;
  bool (*Supported)();
  std::unique_ptr<TClassCounter> (*MakeCounter)(const TLayout& Lay);
};

// The fastest kernel this processor runs, or the one Name names if it runs it
// (for the tests, which run each).
const TCountKernel& ChosenKernel(const char* Name = nullptr);

// Each kernel's file defines its own.
extern const TCountKernel PlainKernel;
extern const TCountKernel PopcntKernel;
extern const TCountKernel Avx2Kernel;
extern const TCountKernel Avx512Kernel;

}  // namespace tarnwick::family
