/*
 * Turns the command line into a TOptions or one error text, and builds the help text and the key
 * that ties a checkpoint to its run. ParseOptions goes over the arguments once, checking each
 * value's form and range on the spot, and tests the rules between options only after the last
 * argument, so their order does not matter. What the user typed reaches a message through Shown.
 * Nothing here prints or opens a file; the caller does both.
 */
#include "options.h"

#include <charconv>

namespace tarnwick::cli {

namespace {

// The whole text must be the number: from_chars stops at the first character that does not fit, so
// "12x" leaves End short and is refused. Empty text, a leading blank or plus sign and a value too
// large for int are refused too. "-3" is read as -3, so callers check the lower bound themselves.
std::optional<int> Number(std::string_view Text) {
  int Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Error != std::errc() || End != Text.data() + Text.size()) return std::nullopt;
  return Value;
}

// As Number, but unsigned: from_chars takes no minus sign for such a type, so "-1" is refused
// rather than wrapped to a huge bound.
std::optional<std::uint64_t> BigNumber(std::string_view Text) {
  std::uint64_t Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Error != std::errc() || End != Text.data() + Text.size()) return std::nullopt;
  return Value;
}

// Both ends must have the same type T, hence the cast of 3 beside MaxListedBelow in the help.
template <class T>
std::string Range(T Lo, T Hi) {
  return std::to_string(Lo) + " to " + std::to_string(Hi);
}

// Text from the command line as a message may show it: a control character or a
// byte that is no UTF-8 would act on the terminal or split the line, so each is
// written escaped (\n, \e, \x9b), as is the backslash, so that the escapes are
// never ambiguous.
std::string Shown(std::string_view Text) {
  std::string Out;
  const auto Hex = [&Out](unsigned char c) {
    constexpr char Digits[] = "0123456789abcdef";
    ((Out += "\\x") += Digits[c >> 4]) += Digits[c & 15];
  };
  for (std::size_t i = 0; i < Text.size();) {
    // Unsigned, since where char is signed a byte such as 0x9b would be negative, fail the range
    // tests below and index Digits below zero.
    const auto c = static_cast<unsigned char>(Text[i]);
    // Doubling the backslash keeps a typed backslash and n (shown as \\n) apart from a real line
    // feed (shown as \n).
    if (c >= 0x20 && c < 0x7f) {
      if (c == '\\') Out += '\\';
      Out += char(c);
      ++i;
      continue;
    }
    if (c == '\n' || c == '\t' || c == '\r' || c == 0x1b) {
      (Out += '\\') += c == '\n' ? 'n' : c == '\t' ? 't' : c == '\r' ? 'r' : 'e';
      ++i;
      continue;
    }
    // A well-formed UTF-8 sequence of a character past the C1 controls (U+009F) is kept.
    const std::size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3
                        : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    // n is 0 for a byte that cannot begin a sequence. The length test comes before any read of
    // later bytes: e2 82 at the end of the text wants three bytes, has two, and is escaped as
    // \xe2\x82.
    bool Whole = n > 0 && i + n <= Text.size();
    for (std::size_t j = 1; Whole && j < n; ++j) Whole = (Text[i + j] & 0xc0) == 0x80;
    if (Whole) {
      const auto c1 = static_cast<unsigned char>(Text[i + 1]);
      // The second byte settles what the bit pattern alone lets through: c2 9b is well formed but
      // is the control U+009B, so it comes out as \xc2\x9b.
      Whole = !(c == 0xc2 && c1 < 0xa0) && !(c == 0xe0 && c1 < 0xa0) &&  // C1, overlong
              !(c == 0xed && c1 >= 0xa0) &&                               // surrogates
              !(c == 0xf0 && c1 < 0x90) && !(c == 0xf4 && c1 >= 0x90);    // overlong, too large
    }
    if (Whole) {
      Out += Text.substr(i, n);
      i += n;
    } else {
      // Only one byte is used up, so a good character after a broken lead byte survives: e2 41
      // becomes \xe2A.
      Hex(c);
      ++i;
    }
  }
  return Out;
}

}  // namespace

// Also the source of the man pages (help2man): every option, the exit codes, examples.
std::string HelpText(const THelp& Help) {
  // Limits and defaults come from the constants ParseOptions checks against and from a default
  // TFamily, so changing one changes the help with it.
  return std::string(Help.About) + "\n" +
    "Options:\n"
    "  --digits D     digits of the primes, " + Range(1, MaxDigits) + " (default " +
    std::to_string(TFamily{}.Digits) + "), as memory allows\n"
    "  --below N      instead, every prime below N, of any number of digits,\n"
    "                 " + Range(std::uint64_t(3), MaxListedBelow) + ", or to " +
    std::to_string(MaxBelow) + " to count the sets (--count\n"
    "                 without --distinct)\n"
    "  --distinct     every mean of a set, its members included, a different prime\n"
    "  --smallest     only the set whose largest member is smallest; without\n"
    "                 --digits or --below, among all primes; excludes --count\n"
    "  --size K       members of a set, " + Range(MinSize, MaxSize) + " (default " +
    std::to_string(TFamily{}.Size) + ")\n"
    "  --format F     text (the report, the default), csv (a set a line) or json\n"
    "                 (an array of sets)\n"
    "  --count        only the number of sets; excludes --format and --smallest\n"
    "  --jobs N       worker threads, " + Range(1, MaxJobs) + " (default: " +
    std::string(Help.Jobs) + ")\n"
    "  --output FILE  write the sets or the result to FILE instead of standard output\n"
    "  --checkpoint FILE\n"
    "                 keep the finished work in FILE, and take it up again from\n"
    "                 there when FILE exists: for --count, --smallest, and a\n"
    "                 listing with --output (resumed to the same bytes)\n"
    "  --progress F   bar (the default: on a terminal, once a run has taken a\n"
    "                 second, with the time elapsed and left) or json (a line\n"
    "                 {\"done\",\"total\",\"elapsed\",\"eta\"} every " +
    std::to_string(ProgressLineEvery.count()) + " ms)\n"
    "  --no-progress  no progress on standard error\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0    success\n"
    "  1    the output (standard output or --output's FILE) or the checkpoint could\n"
    "       not be written, or --smallest found no set\n"
    "  2    a wrong option; less memory available than the run needs (the system's,\n"
    "       a cgroup's limit, ulimit -v or -d); a checkpoint of another run, truncated\n"
    "       or altered (left as it is); or the system refused memory or a thread\n"
    "       during the run, whose output is then incomplete\n"
    "  3    a set found failed the second check of its means: a bug, reported\n"
    "       on standard error (the output stops before that set)\n"
    "  130  interrupted (Ctrl-C, SIGTERM or SIGHUP); the output is incomplete\n"
    "\n"
    "Examples:\n" + std::string(Help.Examples);
}

// UsageError in main.cpp prints this text up to its first newline, so About must begin with the
// whole synopsis on one line.
const std::string Usage = HelpText({
    .About =
        "Usage: tarnwick-cli [--digits D | --below N] [--size K] [OPTION]...\n"
        "Finds every set of K different D-digit primes in which the mean of every\n"
        "subset of two or more members is a prime, and prints the sets in ascending\n"
        "order as they are found. With no options: the window's puzzle, three\n"
        "two-digit primes, and its report. A value may also follow the option after\n"
        "an equals sign (--digits=4).\n",
    .Jobs = "one per core\n"
            "                 the process may run on, as taskset or a cpuset allows",
    .Examples =
        "  tarnwick-cli                          the window's report\n"
        "  tarnwick-cli --digits 4 --size 4      the 11 sets of four 4-digit primes\n"
        "  tarnwick-cli --digits 6 --count       how many sets of three 6-digit primes\n"
        "  tarnwick-cli --digits 5 --format csv  every 5-digit triple, a line each\n"
        "  tarnwick-cli --smallest --size 4      the smallest set of four primes of any size\n",
});

// Holds what decides the work and leaves out the thread count and the progress form, so a run may
// be taken up again with another --jobs. Counting below 1000 with three members gives "count
// --below 1000 --size 3". Changing the wording makes the key differ from the one in checkpoints
// already written.
std::string RunKey(const TOptions& o) {
  const TFamily& f = o.Family;
  std::string Key = o.Smallest ? "smallest" : o.Format == TFormat::Count ? "count" : "list";
  // The digits appear only when they matter: a --smallest run without --digits does not use the
  // default held in Family.Digits, so its key is just "smallest --size 4" for four members.
  if (o.Digits || (!o.Smallest && !f.Below)) Key += " --digits " + std::to_string(f.Digits);
  if (f.Below) Key += " --below " + std::to_string(f.Below);
  Key += " --size " + std::to_string(f.Size);
  if (f.Distinct) Key += " --distinct";
  // A listing's checkpoint holds a byte position in its output file, so the format and the file
  // name belong to the key. For --smallest the set is put into text only after the search, so
  // neither is needed.
  if (!o.Smallest && o.Format != TFormat::Count) {
    // Indexed by the enumerator's value: the names must stay in TFormat's order, and Count, which
    // has no entry, is kept out by the condition above.
    static const char* const Forms[] = {"text", "csv", "json"};
    Key += std::string(" --format ") + Forms[int(o.Format)] + " --output " + o.Output;
  }
  return Key;
}

// The first error ends the parse, and even --help does not excuse a wrong argument after it. An
// option given twice keeps its last value. Options is empty exactly when Error holds the reason.
TParsed ParseOptions(const std::vector<std::string_view>& Args) {
  TOptions o;
  // Formatted is kept apart from o.Format because text is also the default: --count with an
  // explicit --format text must still be refused.
  bool Counting = false, Formatted = false;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    std::string_view Name = Args[i];
    std::optional<std::string_view> Value;
    // Splits at the first equals sign, so --output=a=b names the file "a=b". An empty value, as in
    // --size=, still counts as given and does not draw in the next argument.
    if (const auto Eq = Name.find('='); Name.starts_with("--") && Eq != std::string_view::npos) {
      Value = Name.substr(Eq + 1);
      Name = Name.substr(0, Eq);
    }
    // Every option whose branch below reads *Value must be listed here, or it would read an empty
    // optional.
    const bool TakesValue =
        Name == "--digits" || Name == "--size" || Name == "--format" || Name == "--jobs" ||
        Name == "--below" || Name == "--checkpoint" || Name == "--output" || Name == "--progress";
    if (TakesValue && !Value) {
      if (i + 1 == Args.size()) return {std::nullopt, std::string(Name) + " needs a value"};
      // The next argument is the value whatever it looks like, even with a leading dash; advancing
      // i keeps it from being parsed as an option.
      Value = Args[++i];
    } else if (!TakesValue && Value) {
      return {std::nullopt, Shown(Name) + " takes no value"};
    }
    const std::string Quoted = "'" + Shown(Value.value_or("")) + "'";

    if (Name == "--digits") {
      const auto d = Number(*Value);
      // Zero, negatives, non-numbers and values too large for int get the general message; a
      // readable number above MaxDigits gets the shorter one below.
      if (!d || *d < 1) {
        return {std::nullopt, "--digits takes a number from " + Range(1, MaxDigits) + ", not " + Quoted};
      }
      if (*d > MaxDigits) {
        return {std::nullopt, "--digits " + std::to_string(*d) + " is too many (at most " +
                                  std::to_string(MaxDigits) + ")"};
      }
      o.Family.Digits = *d;
      // Records that --digits was given, which Family.Digits cannot tell since it has a default.
      o.Digits = true;
    } else if (Name == "--below") {
      const auto n = BigNumber(*Value);
      // Refusing 0 here lets Family.Below == 0 mean "not given" everywhere else. The upper limit
      // is the plain count's; the lower one for other runs waits until all options are known.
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
      // An empty name stands for "not given" in the checks below and in main, so it cannot be
      // accepted as a value.
      if (Value->empty()) return {std::nullopt, std::string(Name) + " needs a file name"};
      (Name == "--checkpoint" ? o.Checkpoint : o.Output) = std::string(*Value);
    } else if (Name == "--help" || Name == "-h") {
      o.Help = true;
    } else if (Name == "--version") {
      o.Version = true;
    } else {
      return {std::nullopt, "unknown argument '" + Shown(Args[i]) + "'"};
    }
  }
  if (Counting && Formatted) return {std::nullopt, "--count and --format exclude each other"};
  if (Counting && o.Smallest) return {std::nullopt, "--count and --smallest exclude each other"};
  if (o.Digits && o.Family.Below) return {std::nullopt, "--digits and --below exclude each other"};
  // Only a count without --distinct passes with a bound this large; each other kind of run gets
  // its own message.
  if (o.Family.Below > MaxListedBelow) {
    const std::string UpTo = " --below up to " + std::to_string(MaxListedBelow);
    if (o.Smallest) return {std::nullopt, "--smallest takes" + UpTo};
    if (o.Family.Distinct) return {std::nullopt, "--distinct takes" + UpTo};
    if (!Counting) return {std::nullopt, "listing the sets takes" + UpTo + " (--count counts up to " +
                                  std::to_string(MaxBelow) + ")"};
  }
  // Overwrites nothing the user chose, since --count with --format has been refused above.
  if (Counting) o.Format = TFormat::Count;
  // Resuming cuts the file back to the last finished task, which standard output does not allow.
  if (!o.Checkpoint.empty() && !Counting && !o.Smallest && o.Output.empty()) {
    return {std::nullopt, "--checkpoint keeps a listing only with --output FILE"};
  }
  if (!o.Checkpoint.empty() && o.Checkpoint == o.Output) {
    return {std::nullopt, "--checkpoint and --output name the same file"};
  }
  return {o, {}};
}

}  // namespace tarnwick::cli
