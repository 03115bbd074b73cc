// What tarnwick-cli and tarnwick-mpi print as a run's result: the sets in the
// chosen form, the one smallest set, and why none was found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "explorer.h"
#include "options.h"

namespace tarnwick::cli {

// The formatter of one output form; WriteFamily gives each worker a copy of its own.
TFormatSet SetFormatter(TFormat Format);

// The text of the one set --smallest found, in o's form (members below MaxListedBelow).
std::string SmallestText(const TOptions& o, const std::vector<std::int64_t>& Set);

// The bound the smallest set of o was searched below, up to Limit when it grows.
std::uint64_t SearchedBelow(const TOptions& o, std::uint64_t Limit);

// Why --smallest printed no set (without the program's name), Searched the
// bound; Grown when the bound grew to the largest that memory allows.
std::string NoSetMessage(const TOptions& o, std::uint64_t Searched, bool Grown);

}  // namespace tarnwick::cli
