// tarnwick-cli: the window's report on standard output, and the puzzle's whole family.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>
#endif

#include "checkpoint.h"
#include "explorer.h"
#include "options.h"
#include "progress.h"
#include "results.h"
#include "stop_signals.h"
#include "system_limits.h"
#include "prime_search.h"
#include "tarnwick/config.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::cli;

// Standard output, or the --output file: small pieces are gathered, large blocks go out
// as they are; the first write error stops the search, and a stop signal the writing.
class TOutput {
 public:
  TOutput(std::atomic<bool>& Stop, TProgressReport& Bar, std::FILE* To = stdout,
          std::string Name = "standard output")
      : Stop_(Stop), Bar_(Bar), To_(To), Name_(std::move(Name)), Terminal_(isatty(fileno(To))) {
    // This class is the only buffer, so that large blocks reach the system unsplit.
    std::setvbuf(To_, nullptr, _IONBF, 0);
    Buffer_.reserve(Capacity);
  }
  void Put(std::string_view Text) {
    Bytes_ += Text.size();
    const bool Large = Text.size() >= WriteBlockBytes / 2;
    if (Large || Buffer_.size() + Text.size() > Capacity) Flush();
    if (Large) {
      Send(Text);
    } else {
      Buffer_ += Text;
    }
  }
  // Bytes put, from the start of the file (Offset: what it held before).
  std::uint64_t Bytes() const { return Bytes_; }
  void Offset(std::uint64_t n) { Bytes_ = n; }
  // Everything put so far is on the disk: false (with the reason shown) if not.
  bool Sync() {
    Flush();
    if (!Failed_ && std::fflush(To_) != 0) Fail();
#ifndef _WIN32
    if (!Failed_ && To_ != stdout && ::fsync(fileno(To_)) != 0) Fail();
#endif
    return !Failed_;
  }
  // False if anything failed to reach its file, with the reason on standard error
  // unless a stop signal came first.
  bool Close() {
    Flush();
    if (!Failed_ && std::fflush(To_) != 0) Fail();
    if (To_ != stdout && std::fclose(std::exchange(To_, stdout)) != 0 && !Failed_) Fail();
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
    if (To_ == stdout) {
      const TWritten Written = WriteOut(Text);
      if (Written == TWritten::Failed) Fail();
      if (Written == TWritten::Interrupted) Failed_ = true;  // the reader stalled: no more
    } else if (std::fwrite(Text.data(), 1, Text.size(), To_) != Text.size()) {
      Fail();
    }
  }
  void Fail() {
    // A stop signal explains itself; a write failing after it (the pipe's reader
    // ended by the same Ctrl-C) is no second fault.
    if (!Interrupted) {
      Bar_.Erase();
      std::fprintf(stderr, "tarnwick-cli: cannot write to %s: %s\n", Name_.c_str(),
                   std::strerror(errno));
    }
    Failed_ = true;
    Stop_ = true;
  }
  std::atomic<bool>& Stop_;
  TProgressReport& Bar_;
  std::FILE* To_;
  const std::string Name_;
  const bool Terminal_;
  std::string Buffer_;
  std::uint64_t Bytes_ = 0;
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

// The checkpoint of o's run, or none; a refusal (exit 2) when it cannot be used.
std::optional<TCheckpoint> OpenCheckpoint(const TOptions& o, std::string& Refusal) {
  std::optional<TCheckpoint> Kept;
  if (o.Checkpoint.empty()) return Kept;
  try {
    Kept.emplace(o.Checkpoint, "tarnwick " TARNWICK_RELEASE " " + RunKey(o));
  } catch (const TCheckpointError& e) {
    Refusal = e.what();
    return Kept;
  }
  // how often it is written: a minute's work at most is lost
  if (const char* Every = std::getenv("TARNWICK_CHECKPOINT_SECONDS")) {
    Kept->Interval = std::chrono::duration<double>(std::max(0.0, std::atof(Every)));
  }
  return Kept;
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

  TProgressReport Bar(o.Help || o.Version ? TProgressForm::None : o.Progress);
  if (o.Help || o.Version) {
    TOutput Out(Stop, Bar);
    Out.Put(o.Help ? Usage : "tarnwick-cli " TARNWICK_RELEASE "\n");
    return Out.Close() ? 0 : 1;
  }
  const bool Counting = o.Format == TFormat::Count;
  const bool Listing = !Counting && !o.Smallest;
  const bool Window = o.Format == TFormat::Text && o.Family.Digits == 2 && o.Family.Size == 3 &&
                      !o.Family.Below && !o.Family.Distinct && !o.Smallest;
  if (Window && !o.Checkpoint.empty()) return UsageError("the window's report takes no --checkpoint");
  std::string Refusal;
  std::optional<TCheckpoint> Kept = OpenCheckpoint(o, Refusal);
  if (!Refusal.empty()) {
    std::fprintf(stderr, "tarnwick-cli: %s\n", Refusal.c_str());
    return 2;
  }
  // A listing's checkpoint: the task it takes up from, and the bytes of the file before it.
  const bool Resumed = Listing && Kept && Kept->Resumed();
  if (Listing && Kept) Kept->Values.resize(2);
  if (Listing && Kept && Kept->Finished) return 0;  // the file is complete

  std::FILE* To = stdout;
  if (!o.Output.empty()) {
    To = std::fopen(o.Output.c_str(), Resumed ? "r+b" : "wb");
    if (!To) {
      std::fprintf(stderr, "tarnwick-cli: cannot write to %s: %s\n", o.Output.c_str(),
                   std::strerror(errno));
      return Resumed ? 2 : 1;
    }
  }
  TOutput Out(Stop, Bar, To, o.Output.empty() ? "standard output" : o.Output);
  if (Resumed) {
    // cut back to the last finished task's end: what came after is written again
    const std::uint64_t Cut = Kept->Values[1];
    struct stat File {};
    if (fstat(fileno(To), &File) != 0 || std::uint64_t(File.st_size) < Cut ||
        ftruncate(fileno(To), off_t(Cut)) != 0 || std::fseek(To, 0, SEEK_END) != 0) {
      std::fprintf(stderr, "tarnwick-cli: %s holds less than checkpoint %s has written to it\n",
                   o.Output.c_str(), o.Checkpoint.c_str());
      return 2;
    }
    Out.Offset(Cut);
  }

  CatchStopSignals();
  const bool Anywhere = o.Smallest && !o.Digits && !o.Family.Below;  // the bound grows
  const bool Answered = Kept && Kept->Finished;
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
  const TExploreOptions Explore{.Jobs = Jobs,
                                .Stop = &Stop,
                                .Progress = [&Bar](double Done) { Bar(Done); },
                                .Checkpoint = Kept && !Listing ? &*Kept : nullptr};
  const TRoom Room = Smaller(ResidentRoom(), Address);
  const std::uint64_t Have = Room.Bytes;
  const std::uint64_t Need = MemoryNeeded(o.Family, CountsSets, Explore.Jobs);
  if (!Anywhere && !Answered && Have != 0 && Need > Have) {
    std::fprintf(stderr, "tarnwick-cli: %s of %s needs about %s of memory; %s is available%s\n",
                 o.Smallest ? "searching the sets"
                 : Counting ? "counting the sets"
                            : "listing the sets",
                 Members(o.Family).c_str(), Bytes(Need).c_str(), Bytes(Have).c_str(),
                 Room.Why.c_str());
    return 2;
  }
  // Sets in the chosen form, json bracketed: Emit(Write) writes them with Write. A
  // resumed listing's file holds the opening bracket, and a set too past one byte.
  const auto WriteSets = [&](const auto& Emit) {
    const bool Json = o.Format == TFormat::Json;
    bool First = !Resumed || Out.Bytes() <= 1;
    if (Json && Out.Bytes() == 0) Out.Put("[");
    Emit([&](std::string_view Text) {
      if (Json && First) Text.remove_prefix(1);  // no comma before the first set
      First = false;
      Out.Put(Text);
    });
    if (Json && !Stop) Out.Put(First ? "]\n" : "\n]\n");
  };
  try {
    if (o.Smallest) {
      const std::uint64_t Searched =
          SearchedBelow(o, Anywhere ? LargestSearchedBound(o.Family, Explore.Jobs, Have) : 0);
      const std::vector<std::int64_t> Set =
          Anywhere ? SmallestSetAnywhere(o.Family, Searched, Explore,
                                         [&Bar](std::uint64_t Below) { Bar.Bound(Below); })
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
      // The place a resumed listing takes up from, kept at task boundaries.
      TListingPlace Place;
      std::uint64_t Task = 0, Cut = 0;  // the last boundary: its task, the bytes before it
      if (Resumed) {
        Place.First = std::size_t(Kept->Values[0]);
        Task = Kept->Values[0], Cut = Kept->Values[1];
      }
      const auto Keep = [&](bool Finished) {
        if (!Out.Sync()) return;
        Kept->Values = {Task, Cut};
        Kept->Finished = Finished;
        Kept->SaveQuietly();
      };
      if (Kept) {
        Place.Written = [&](std::size_t t) {
          Task = t, Cut = Out.Bytes();
          if (Kept->Due()) Keep(false);
        };
      }
      WriteSets([&](const TWriteText& Write) {
        if (WriteFamily(o.Family, Explore, SetFormatter(o.Format), Write, &Place)) Bar.End(true);
      });
      if (Kept) {
        if (!Stop) Cut = Out.Bytes();
        Keep(!Stop);
      }
    }
  } catch (const TCheckpointError& e) {  // a checkpoint of the same arguments but other tasks
    Bar.End(false);
    std::fprintf(stderr, "tarnwick-cli: %s\n", e.what());
    return 2;
  } catch (const TCheckFailed& Failed) {
    // never a wrong set printed as found: what was written stays, and the bug is told
    Bar.End(false);
    Out.Close();
    std::fprintf(stderr, "tarnwick-cli: internal error: %s\n", Failed.what());
    return 3;
  }
  Bar.End(false);
  const bool Written = Out.Close();
  if (Interrupted) {
    std::fprintf(stderr, "tarnwick-cli: interrupted; the output is incomplete%s\n",
                 Kept ? ("; the same command takes it up again from " + o.Checkpoint).c_str() : "");
    return 130;
  }
  if (Kept && !Kept->Error().empty()) {
    std::fprintf(stderr, "tarnwick-cli: %s\n", Kept->Error().c_str());
    return 1;
  }
  return Written ? 0 : 1;
}
