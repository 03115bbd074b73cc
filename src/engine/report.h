// The report of one set of primes: its members and each subset's mean, the
// wording the window and the console share.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarnwick {

// The most members a report shows; its buffer is sized for them.
inline constexpr int MaxReportMembers = 6;
static_assert(MaxReportMembers < 10, "a subset's size is one digit");

// Appends the report of one set of up to MaxReportMembers members to Out, the
// window's for three: an empty line, the members, and a tab-led line per subset
// mean, each line ending in '\n'. Safe to call from many threads.
void FormatSetReport(std::span<const std::int32_t> Set, std::string& Out);

}  // namespace tarnwick
