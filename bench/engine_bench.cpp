#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "prime_search.h"

// One whole search, table rebuild included, appending to a line list.
static void BM_SearchIntoLineList(benchmark::State& State) {
  tarnwick::TPrimeSearch Search;
  std::vector<std::string> Lines;
  for (auto _ : State) {
    Lines.clear();
    Search.SearchTriples([&Lines](const std::string& Line) { Lines.push_back(Line); });
    benchmark::DoNotOptimize(Lines.data());
  }
}
BENCHMARK(BM_SearchIntoLineList);
