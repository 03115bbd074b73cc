// Hands the next unit of work to whichever thread is free first.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace tarnwick::family {

// Units are numbered from 0 in the order they are to be taken. More may be
// added while threads take them (a list that grows as work arrives); a unit is
// handed out once, and the threads that find none left may stop.
class TWorkQueue {
 public:
  explicit TWorkQueue(std::size_t Units = 0) : End_(Units) {}

  // Makes n more units available, numbered on from the last.
  void Add(std::size_t n) { End_.fetch_add(n); }

  // The next unit, or none once every unit added so far is taken or Stop (if given) is set.
  std::optional<std::size_t> Next(const std::atomic<bool>* Stop = nullptr) {
    std::size_t i = Next_.load(std::memory_order_relaxed);
    do {
      if (i >= End_.load() || (Stop && Stop->load(std::memory_order_relaxed))) return std::nullopt;
    } while (!Next_.compare_exchange_weak(i, i + 1));
    return i;
  }

 private:
  std::atomic<std::size_t> Next_{0};
  std::atomic<std::size_t> End_;
};

// Starts Work() on up to Jobs new threads of Pool (empty), as many as the system lets
// start: a limit on processes, or on the address space their stacks take, leaves fewer.
// How many started; the system's error when fewer than AtLeast did.
template <class F>
int StartThreads(std::vector<std::jthread>& Pool, int Jobs, F& Work, int AtLeast = 1) {
  Pool.reserve(std::size_t(std::max(Jobs, 0)));
  for (int t = 0; t < Jobs; ++t) {
    try {
      Pool.emplace_back([&Work] { Work(); });
    } catch (const std::system_error&) {
      if (t < AtLeast) throw;
      break;
    }
  }
  return int(Pool.size());
}

// Runs Work() on Jobs threads, this one among them (on fewer when the system
// starts fewer), and returns when all are done.
template <class F>
void OnThreads(int Jobs, F&& Work) {
  std::vector<std::jthread> Pool;
  StartThreads(Pool, Jobs - 1, Work, 0);
  Work();
}

// Runs Body(i) for i in [0, n) on Jobs threads, this one among them.
template <class F>
void ParallelFor(std::size_t n, int Jobs, F&& Body) {
  TWorkQueue Queue(n);
  OnThreads(Jobs, [&] {
    while (const auto i = Queue.Next()) Body(*i);
  });
}

}  // namespace tarnwick::family
