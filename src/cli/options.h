// tarnwick-cli's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer.h"
#include "progress.h"

namespace tarnwick::cli {

enum class TFormat { Text, Csv, Json, Count };

struct TOptions {
  TFamily Family;
  TFormat Format = TFormat::Text;
  bool Digits = false;    // --digits was given
  bool Smallest = false;  // only the set whose largest member is smallest
  int Jobs = 0;  // 0: one per core
  TProgressForm Progress = TProgressForm::Bar;
  std::string Checkpoint;  // --checkpoint FILE; empty: none
  std::string Output;      // --output FILE; empty: standard output
  bool Help = false;
  bool Version = false;
};

// The largest bound --smallest searches below: its members are written as
// the sets of the listing are, in 32 bits.
inline constexpr std::uint64_t MaxSmallestBelow = std::uint64_t(1) << 31;

// The most worker threads --jobs asks for.
inline constexpr int MaxJobs = 1024;

extern const std::string Usage;

// The formatter of one output form; WriteFamily gives each worker a copy of its own.
TFormatSet SetFormatter(TFormat Format);

// The text of the one set --smallest found, in o's form (members below 2^31).
std::string SmallestText(const TOptions& o, const std::vector<std::int64_t>& Set);

// The bound the smallest set of o was searched below, up to Limit when it grows.
std::uint64_t SearchedBelow(const TOptions& o, std::uint64_t Limit);

// Why --smallest printed no set (without the program's name), Searched the
// bound; Grown when the bound grew to the largest that memory allows.
std::string NoSetMessage(const TOptions& o, std::uint64_t Searched, bool Grown);

// What decides the result of o's run, for its checkpoint: the family, what is asked
// of it, and for a listing its form and file.
std::string RunKey(const TOptions& o);

// The options of Args (without the program's name), or the one-line reason they are wrong.
struct TParsed {
  std::optional<TOptions> Options;
  std::string Error;
};
TParsed ParseOptions(const std::vector<std::string_view>& Args);

}  // namespace tarnwick::cli
