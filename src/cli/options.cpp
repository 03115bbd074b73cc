#include "options.h"

#include <charconv>

#include "formats.h"

namespace tarnwick::cli {

namespace {

std::optional<int> Number(std::string_view Text) {
  int Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Error != std::errc() || End != Text.data() + Text.size()) return std::nullopt;
  return Value;
}

std::optional<std::uint64_t> BigNumber(std::string_view Text) {
  std::uint64_t Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Error != std::errc() || End != Text.data() + Text.size()) return std::nullopt;
  return Value;
}

std::string Range(int Lo, int Hi) {
  return std::to_string(Lo) + " to " + std::to_string(Hi);
}

}  // namespace

// Also the source of the man page (help2man): every option, the exit codes, examples.
const std::string Usage =
    "Usage: tarnwick-cli [--digits D | --below N] [--size K] [OPTION]...\n"
    "Finds every set of K different D-digit primes in which the mean of every\n"
    "subset of two or more members is a prime, and prints the sets in ascending\n"
    "order as they are found. With no options: the window's puzzle, three\n"
    "two-digit primes, and its report. A value may also follow the option after\n"
    "an equals sign (--digits=4).\n"
    "\n"
    "Options:\n"
    "  --digits D     digits of the primes, " + Range(1, MaxDigits) + " (default " +
    std::to_string(TFamily{}.Digits) + "), as memory allows\n"
    "  --below N      instead, every prime below N, of any number of digits, 3 to " +
    std::to_string(MaxBelow) + "\n"
    "  --distinct     every mean of a set, its members included, a different prime\n"
    "  --smallest     only the set whose largest member is smallest; without\n"
    "                 --digits or --below, among all primes\n"
    "  --size K       members of a set, " + Range(MinSize, MaxSize) + " (default " +
    std::to_string(TFamily{}.Size) + ")\n"
    "  --format F     text (the report, the default), csv (a set a line) or json\n"
    "                 (an array of sets)\n"
    "  --count        only the number of sets; excludes --format\n"
    "  --jobs N       worker threads, " + Range(1, MaxJobs) + " (default: one per core)\n"
    "  --output FILE  write the sets or the result to FILE instead of standard output\n"
    "  --checkpoint FILE\n"
    "                 keep the finished work in FILE, and take it up again from\n"
    "                 there when FILE exists: for --count, --smallest, and a\n"
    "                 listing with --output (resumed to the same bytes)\n"
    "  --progress F   bar (the default: on a terminal, once a run has taken a\n"
    "                 second, with the time elapsed and left) or json (a line\n"
    "                 {\"done\",\"total\",\"elapsed\",\"eta\"} at least once a second)\n"
    "  --no-progress  no progress on standard error\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0    success\n"
    "  1    standard output could not be written, or --smallest found no set\n"
    "  2    a wrong option, less memory available than the run needs, or a\n"
    "       checkpoint of another run, truncated or altered (left as it is)\n"
    "  130  interrupted (Ctrl-C, or SIGTERM); the output is incomplete\n"
    "\n"
    "Examples:\n"
    "  tarnwick-cli                          the window's report\n"
    "  tarnwick-cli --digits 4 --size 4      the 11 sets of four 4-digit primes\n"
    "  tarnwick-cli --digits 6 --count       how many sets of three 6-digit primes\n"
    "  tarnwick-cli --digits 5 --format csv  every 5-digit triple, a line each\n"
    "  tarnwick-cli --smallest --size 4      the smallest set of four primes of any size\n";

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
  const std::vector<std::int32_t> Members(Set.begin(), Set.end());
  std::string Text;
  SetFormatter(o.Format)(Members, Text);
  if (o.Format == TFormat::Json) Text = "[" + Text.substr(1) + "\n]\n";  // its one element
  return Text;
}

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

std::string RunKey(const TOptions& o) {
  const TFamily& f = o.Family;
  std::string Key = o.Smallest ? "smallest" : o.Format == TFormat::Count ? "count" : "list";
  if (o.Digits || (!o.Smallest && !f.Below)) Key += " --digits " + std::to_string(f.Digits);
  if (f.Below) Key += " --below " + std::to_string(f.Below);
  Key += " --size " + std::to_string(f.Size);
  if (f.Distinct) Key += " --distinct";
  if (!o.Smallest && o.Format != TFormat::Count) {
    static const char* const Forms[] = {"text", "csv", "json"};
    Key += std::string(" --format ") + Forms[int(o.Format)] + " --output " + o.Output;
  }
  return Key;
}

TParsed ParseOptions(const std::vector<std::string_view>& Args) {
  TOptions o;
  bool Counting = false, Formatted = false;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    std::string_view Name = Args[i];
    std::optional<std::string_view> Value;
    if (const auto Eq = Name.find('='); Name.starts_with("--") && Eq != std::string_view::npos) {
      Value = Name.substr(Eq + 1);
      Name = Name.substr(0, Eq);
    }
    const bool TakesValue =
        Name == "--digits" || Name == "--size" || Name == "--format" || Name == "--jobs" ||
        Name == "--below" || Name == "--checkpoint" || Name == "--output" || Name == "--progress";
    if (TakesValue && !Value) {
      if (i + 1 == Args.size()) return {std::nullopt, std::string(Name) + " needs a value"};
      Value = Args[++i];
    } else if (!TakesValue && Value) {
      return {std::nullopt, std::string(Name) + " takes no value"};
    }
    const std::string Quoted = "'" + std::string(Value.value_or("")) + "'";

    if (Name == "--digits") {
      const auto d = Number(*Value);
      if (!d || *d < 1) {
        return {std::nullopt, "--digits takes a number from " + Range(1, MaxDigits) + ", not " + Quoted};
      }
      if (*d > MaxDigits) {
        return {std::nullopt, "--digits " + std::to_string(*d) + " is too many (at most " +
                                  std::to_string(MaxDigits) + ")"};
      }
      o.Family.Digits = *d;
      o.Digits = true;
    } else if (Name == "--below") {
      const auto n = BigNumber(*Value);
      if (!n || *n < 3 || *n > MaxBelow) {
        return {std::nullopt,
                "--below takes a number from 3 to " + std::to_string(MaxBelow) + ", not " + Quoted};
      }
      o.Family.Below = *n;
    } else if (Name == "--size") {
      const auto k = Number(*Value);
      if (!k || *k < MinSize || *k > MaxSize) {
        return {std::nullopt,
                "--size takes a number from " + Range(MinSize, MaxSize) + ", not " + Quoted};
      }
      o.Family.Size = *k;
    } else if (Name == "--jobs") {
      const auto n = Number(*Value);
      if (!n || *n < 1 || *n > MaxJobs) {
        return {std::nullopt, "--jobs takes a number from " + Range(1, MaxJobs) + ", not " + Quoted};
      }
      o.Jobs = *n;
    } else if (Name == "--format") {
      if (*Value == "text")
        o.Format = TFormat::Text;
      else if (*Value == "csv")
        o.Format = TFormat::Csv;
      else if (*Value == "json")
        o.Format = TFormat::Json;
      else
        return {std::nullopt, "--format takes text, csv or json, not " + Quoted};
      Formatted = true;
    } else if (Name == "--count") {
      Counting = true;
    } else if (Name == "--distinct") {
      o.Family.Distinct = true;
    } else if (Name == "--smallest") {
      o.Smallest = true;
    } else if (Name == "--no-progress") {
      o.Progress = TProgressForm::None;
    } else if (Name == "--progress") {
      if (*Value == "bar")
        o.Progress = TProgressForm::Bar;
      else if (*Value == "json")
        o.Progress = TProgressForm::Json;
      else
        return {std::nullopt, "--progress takes bar or json, not " + Quoted};
    } else if (Name == "--checkpoint" || Name == "--output") {
      if (Value->empty()) return {std::nullopt, std::string(Name) + " needs a file name"};
      (Name == "--checkpoint" ? o.Checkpoint : o.Output) = std::string(*Value);
    } else if (Name == "--help" || Name == "-h") {
      o.Help = true;
    } else if (Name == "--version") {
      o.Version = true;
    } else {
      return {std::nullopt, "unknown argument '" + std::string(Args[i]) + "'"};
    }
  }
  if (Counting && Formatted) return {std::nullopt, "--count and --format exclude each other"};
  if (Counting && o.Smallest) return {std::nullopt, "--count and --smallest exclude each other"};
  if (o.Digits && o.Family.Below) return {std::nullopt, "--digits and --below exclude each other"};
  if (o.Smallest && o.Family.Below > MaxSmallestBelow) {
    return {std::nullopt, "--smallest takes --below up to " + std::to_string(MaxSmallestBelow)};
  }
  if (Counting) o.Format = TFormat::Count;
  if (!o.Checkpoint.empty() && !Counting && !o.Smallest && o.Output.empty()) {
    return {std::nullopt, "--checkpoint keeps a listing only with --output FILE"};
  }
  if (!o.Checkpoint.empty() && o.Checkpoint == o.Output) {
    return {std::nullopt, "--checkpoint and --output name the same file"};
  }
  return {o, {}};
}

}  // namespace tarnwick::cli
