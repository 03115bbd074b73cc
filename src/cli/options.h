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

// The largest bound --smallest searches below: its set is printed as the
// listing's sets are.
inline constexpr std::uint64_t MaxSmallestBelow = MaxListedBelow;

// The most worker threads --jobs asks for.
inline constexpr int MaxJobs = 1024;

// What a program's help says of it beyond the options and the exit status, which
// both programs share.
struct THelp {
  std::string_view About;     // the usage lines and what the program does
  std::string_view Jobs;      // --jobs's default
  std::string_view Examples;  // lines of two-space indent
};
std::string HelpText(const THelp& Help);

// tarnwick-cli's help.
extern const std::string Usage;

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
