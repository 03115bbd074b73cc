// tarnwick-cli: prints the report that one press of "Search" appends.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "prime_search.h"
#include "tarnwick/config.h"

namespace {

constexpr std::string_view Usage =
    "Usage: tarnwick-cli [--help | --version]\n"
    "Prints the three different two-digit primes whose pairwise means and\n"
    "whose mean of all three are prime, with the four means worked out.\n";

// Writes Text to standard output; 0 on success, else 1 with the reason on standard error.
int Emit(std::string_view Text) {
  if (std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size() && std::fflush(stdout) == 0) {
    return 0;
  }
  std::fprintf(stderr, "tarnwick-cli: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

// The usage error: names the argument, prints the usage, exit code 2.
int UsageError(std::string_view Arg) {
  std::fprintf(stderr, "tarnwick-cli: unknown argument '%.*s'\n%.*s", int(Arg.size()), Arg.data(),
               int(Usage.size()), Usage.data());
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef SIGPIPE
  // A closed pipe must surface as a write error, not end the process unreported.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  if (argc > 2) return UsageError(argv[2]);
  if (argc == 2) {
    const std::string_view Arg = argv[1];
    if (Arg == "--help" || Arg == "-h") return Emit(Usage);
    if (Arg == "--version") return Emit("tarnwick-cli " TARNWICK_VERSION "\n");
    return UsageError(Arg);
  }

  std::string Report;
  tarnwick::TPrimeSearch Search;
  Search.SearchTriples([&Report](const std::string& Line) { (Report += Line) += '\n'; });
  return Emit(Report);
}
