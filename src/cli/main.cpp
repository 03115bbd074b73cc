// tarnwick-cli: the window's report on standard output, and the puzzle's whole family.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "explorer.h"
#include "options.h"
#include "results.h"
#include "stop_signals.h"
#include "system_limits.h"
#include "prime_search.h"
#include "tarnwick/config.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::cli;

// A bar on standard error, shown once the search has run for a second. It is erased
// before anything else is written to either stream, so that no text lands on its line.
// The explorer may report from several threads at once.
class TProgressBar {
 public:
  explicit TProgressBar(bool Wanted) : Wanted_(Wanted && isatty(fileno(stderr))) {}
  ~TProgressBar() { End(false); }
  void operator()(double Done) {
    if (!Wanted_ || std::chrono::steady_clock::now() - Start_ < std::chrono::seconds(1)) return;
    std::lock_guard Hold(Lock_);
    if (!Ended_) Draw(Done);
  }
  // Text shown after the share, such as the bound being searched; the share starts anew.
  void Label(std::string Text) {
    std::lock_guard Hold(Lock_);
    Label_ = std::move(Text);
    Done_ = 0;
  }
  // Takes the bar off the screen until the next report.
  void Erase() {
    std::lock_guard Hold(Lock_);
    EraseLocked();
  }
  // The work is over: a bar on the screen is completed when the work was (Complete) and
  // erased, and no report draws it again.
  void End(bool Complete) {
    std::lock_guard Hold(Lock_);
    if (Shown_ && Complete) Draw(1);
    EraseLocked();
    Ended_ = true;
  }

 private:
  // Reports from several threads arrive out of order: the bar never moves back.
  void Draw(double Done) {
    Done_ = std::clamp(std::max(Done, Done_), 0.0, 1.0);
    constexpr int Width = 40;
    const int Filled = int(Done_ * Width);
    std::fprintf(stderr, "\r[%s%s] %3d%%%s\033[K", std::string(std::size_t(Filled), '#').c_str(),
                 std::string(std::size_t(Width - Filled), '.').c_str(), int(Done_ * 100),
                 Label_.c_str());
    std::fflush(stderr);
    Shown_ = true;
  }
  void EraseLocked() {
    if (!Shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    Shown_ = false;
  }
  const std::chrono::steady_clock::time_point Start_ = std::chrono::steady_clock::now();
  const bool Wanted_;
  std::mutex Lock_;
  bool Shown_ = false;  // on the screen now
  bool Ended_ = false;
  double Done_ = 0;
  std::string Label_;
};

// Standard output: small pieces are gathered, large blocks go out as they are;
// the first write error stops the search, and a stop signal the writing.
class TOutput {
 public:
  TOutput(std::atomic<bool>& Stop, TProgressBar& Bar)
      : Stop_(Stop), Bar_(Bar), Terminal_(isatty(fileno(stdout))) {
    // This class is the only buffer, so that large blocks reach the system unsplit.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Buffer_.reserve(Capacity);
  }
  void Put(std::string_view Text) {
    const bool Large = Text.size() >= WriteBlockBytes / 2;
    if (Large || Buffer_.size() + Text.size() > Capacity) Flush();
    if (Large) {
      Send(Text);
    } else {
      Buffer_ += Text;
    }
  }
  // False if anything failed to reach standard output, with the reason on standard error
  // unless a stop signal came first.
  bool Close() {
    Flush();
    if (!Failed_ && std::fflush(stdout) != 0) Fail();
    return !Failed_;
  }

 private:
  static constexpr std::size_t Capacity = 2 * WriteBlockBytes;
  void Flush() {
    Send(Buffer_);
    Buffer_.clear();
  }
  void Send(std::string_view Text) {
    if (Failed_ || Text.empty()) return;
    if (Terminal_) Bar_.Erase();  // the bar may share the terminal
    const TWritten Written = WriteOut(Text);
    if (Written == TWritten::Failed) Fail();
    if (Written == TWritten::Interrupted) Failed_ = true;  // the reader stalled: no more
  }
  void Fail() {
    // A stop signal explains itself; a write failing after it (the pipe's reader
    // ended by the same Ctrl-C) is no second fault.
    if (!Interrupted) {
      Bar_.Erase();
      std::fprintf(stderr, "tarnwick-cli: cannot write to standard output: %s\n",
                   std::strerror(errno));
    }
    Failed_ = true;
    Stop_ = true;
  }
  std::atomic<bool>& Stop_;
  TProgressBar& Bar_;
  const bool Terminal_;
  std::string Buffer_;
  bool Failed_ = false;
};

std::string Bytes(std::uint64_t n) {
  char Text[32];
  const double GiB = double(n) / double(1 << 30);
  if (GiB >= 1)
    std::snprintf(Text, sizeof Text, "%.1f GiB", GiB);
  else
    std::snprintf(Text, sizeof Text, "%.0f MiB", double(n) / double(1 << 20) + 0.5);
  return Text;
}

// What the run is over, for messages: "5-digit primes", "primes below 1000".
std::string Members(const TFamily& f) {
  return f.Below ? "primes below " + std::to_string(f.Below)
                 : std::to_string(f.Digits) + "-digit primes";
}

// The largest bound, a power of two of at most MaxSmallestBelow, whose search fits in
// Have bytes (all of them when Have is 0: unknown).
std::uint64_t LargestSearchedBound(TFamily f, int Jobs, std::uint64_t Have) {
  std::uint64_t Below = MaxSmallestBelow;
  for (; Below > 64; Below /= 2) {
    f.Below = Below;
    if (Have == 0 || MemoryNeeded(f, true, Jobs) <= Have) break;
  }
  return Below;
}

// The reason, the usage lines and where the rest is: the whole help would bury the reason.
int UsageError(const std::string& Reason) {
  const std::string_view Synopsis = std::string_view(Usage).substr(0, Usage.find('\n') + 1);
  std::fprintf(stderr, "tarnwick-cli: %s\n%.*sTry 'tarnwick-cli --help' for more information.\n",
               Reason.c_str(), int(Synopsis.size()), Synopsis.data());
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  ReportEscapes("tarnwick-cli");
#ifdef SIGPIPE
  // A closed pipe must surface as a write error, not end the process unreported.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const TParsed Parsed = ParseOptions({argv + 1, argv + argc});
  if (!Parsed.Options) return UsageError(Parsed.Error);
  const TOptions& o = *Parsed.Options;

  TProgressBar Bar(o.Progress);
  TOutput Out(Stop, Bar);
  if (o.Help || o.Version) {
    Out.Put(o.Help ? Usage : "tarnwick-cli " TARNWICK_VERSION "\n");
    return Out.Close() ? 0 : 1;
  }

  CatchStopSignals();
  const bool Counting = o.Format == TFormat::Count;
  const bool Anywhere = o.Smallest && !o.Digits && !o.Family.Below;  // the bound grows
  // the smallest set is searched as the sets are counted
  const bool CountsSets = Counting || o.Smallest;
  const unsigned Cores = std::thread::hardware_concurrency();
  int Jobs = o.Jobs > 0 ? o.Jobs : int(Cores ? Cores : 1);
  // Under a limit on the address space each thread takes its share, its stack and what
  // the allocator keeps for it (measured: a MiB): fewer threads when all would not fit
  // (for a growing bound, at its first). An eighth of the room is left for what the
  // estimate leaves out, since here going over ends the run.
  TRoom Address = AddressRoom();
  if (Address.Bytes != 0) {
    TFamily Sized = o.Family;
    if (Anywhere) Sized.Below = 64;
    const std::uint64_t PerThread = ThreadStackBytes() + (1 << 20);
    Address.Bytes -= Address.Bytes / 8;
    const auto Takes = [&](int j) {
      return MemoryNeeded(Sized, CountsSets, j) + std::uint64_t(j) * PerThread;
    };
    while (Jobs > 1 && Takes(Jobs) > Address.Bytes) --Jobs;
    const std::uint64_t Threads = std::uint64_t(Jobs) * PerThread;
    Address.Bytes = Address.Bytes > Threads ? Address.Bytes - Threads : 1;
  }
  const TExploreOptions Explore{
      .Jobs = Jobs, .Stop = &Stop, .Progress = [&Bar](double Done) { Bar(Done); }};
  const TRoom Room = Smaller(ResidentRoom(), Address);
  const std::uint64_t Have = Room.Bytes;
  const std::uint64_t Need = MemoryNeeded(o.Family, CountsSets, Explore.Jobs);
  if (!Anywhere && Have != 0 && Need > Have) {
    std::fprintf(stderr, "tarnwick-cli: %s of %s needs about %s of memory; %s is available%s\n",
                 o.Smallest ? "searching the sets"
                 : Counting ? "counting the sets"
                            : "listing the sets",
                 Members(o.Family).c_str(), Bytes(Need).c_str(), Bytes(Have).c_str(),
                 Room.Why.c_str());
    return 2;
  }
  // Sets in the chosen form, json bracketed: Emit(Write) writes them with Write.
  const auto WriteSets = [&](const auto& Emit) {
    const bool Json = o.Format == TFormat::Json;
    bool First = true;
    if (Json) Out.Put("[");
    Emit([&](std::string_view Text) {
      if (Json && First) Text.remove_prefix(1);  // no comma before the first set
      First = false;
      Out.Put(Text);
    });
    if (Json && !Stop) Out.Put(First ? "]\n" : "\n]\n");
  };
  const bool Window = o.Format == TFormat::Text && o.Family.Digits == 2 && o.Family.Size == 3 &&
                      !o.Family.Below && !o.Family.Distinct && !o.Smallest;
  if (o.Smallest) {
    const std::uint64_t Searched =
        SearchedBelow(o, Anywhere ? LargestSearchedBound(o.Family, Explore.Jobs, Have) : 0);
    const std::vector<std::int64_t> Set =
        Anywhere ? SmallestSetAnywhere(o.Family, Searched, Explore,
                                       [&Bar](std::uint64_t Below) {
                                         Bar.Label(" below " + std::to_string(Below));
                                       })
                 : SmallestSet(o.Family, Explore);
    Bar.End(!Stop);
    if (!Stop && Set.empty()) {
      std::fprintf(stderr, "tarnwick-cli: %s\n", NoSetMessage(o, Searched, Anywhere).c_str());
      Out.Close();
      return 1;
    }
    if (!Stop) Out.Put(SmallestText(o, Set));
  } else if (Window) {
    // The window's puzzle: the window's own search writes its report.
    TPrimeSearch Window;
    Window.SearchTriples([&Out](const std::string& Line) {
      Out.Put(Line);
      Out.Put("\n");
    });
  } else if (Counting) {
    const std::uint64_t n = CountFamily(o.Family, Explore);
    Bar.End(!Stop);
    if (!Stop) Out.Put(std::to_string(n) + "\n");
  } else {
    WriteSets([&](const TWriteText& Write) {
      if (WriteFamily(o.Family, Explore, SetFormatter(o.Format), Write)) Bar.End(true);
    });
  }
  Bar.End(false);
  const bool Written = Out.Close();
  if (Interrupted) {
    std::fputs("tarnwick-cli: interrupted; the output is incomplete\n", stderr);
    return 130;
  }
  return Written ? 0 : 1;
}
