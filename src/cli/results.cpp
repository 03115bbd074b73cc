/*
 * Turns a run's outcome into text, choosing the formatter by output form and wording the case
 * where no set was found.
 */
#include "results.h"

#include "formats.h"

namespace tarnwick::cli {

TFormatSet SetFormatter(TFormat Format) {
  switch (Format) {
    case TFormat::Csv:
      return CsvFormatter();
    case TFormat::Json:
      return JsonFormatter();
    default:
      return FormatSetReport;
  }
}

std::string SmallestText(const TOptions& o, const std::vector<std::int64_t>& Set) {
  // Narrowing to 32 bits relies on the members staying below MaxListedBelow.
  const std::vector<std::int32_t> Members(Set.begin(), Set.end());
  std::string Text;
  SetFormatter(o.Format)(Members, Text);
  // The first character the formatter wrote gives way to the array's opening bracket.
  if (o.Format == TFormat::Json) Text = "[" + Text.substr(1) + "\n]\n";  // its one element
  return Text;
}

// An explicit bound wins, then the digit count (3 digits give 1000), then Limit.
std::uint64_t SearchedBelow(const TOptions& o, std::uint64_t Limit) {
  if (o.Family.Below) return o.Family.Below;
  if (!o.Digits) return Limit;
  std::uint64_t n = 1;
  for (int d = 0; d < o.Family.Digits; ++d) n *= 10;
  return n;
}

std::string NoSetMessage(const TOptions& o, std::uint64_t Searched, bool Grown) {
  return "no set of " + std::to_string(o.Family.Size) + " " +
         (o.Digits ? std::to_string(o.Family.Digits) + "-digit primes" : "primes") + " below " +
         std::to_string(Searched) +
         (Grown ? " (a larger bound needs more memory than is available)" : "");
}

}  // namespace tarnwick::cli
