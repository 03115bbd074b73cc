// What a run shows of its progress on standard error: a bar for people on a
// terminal, or a JSON object a line for schedulers and scripts.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace tarnwick::cli {

enum class TProgressForm { None, Bar, Json };

// How often a JSON line is written while the run goes on; --help says it.
inline constexpr std::chrono::milliseconds ProgressLineEvery{500};

// The share done, from 0 to 1, comes from any thread at any time; the bar or the line is
// drawn at a steady pace (the bar once the run has taken a second, and only when standard
// error is a terminal; a line every ProgressLineEvery), so that the elapsed time and the
// time left move on while a long task runs. The bar is erased before anything else is
// written to either stream, so that no text lands on its line.
//
// A JSON line: {"done":D,"total":T,"elapsed":S,"eta":S}, done and total in percent of the
// bar, seconds since the start and to the end (null while unknown); done never falls and
// the last line, when the run completes, has done equal to total. A search that grows its
// bound (--smallest among all primes) starts a new bar for each bound, and its lines
// carry "below": total grows by 100 with each bound, done goes on from the last; each
// new bound is shown at once.
class TProgressReport {
 public:
  // Bar draws only when To is a terminal.
  explicit TProgressReport(TProgressForm Form, std::FILE* To = stderr);
  ~TProgressReport();
  void operator()(double Done);
  // The search goes on below a new bound: the bar starts anew, labelled with it.
  void Bound(std::uint64_t Below);
  // Takes the bar off the screen until the next draw.
  void Erase();
  // The work is over: a bar is completed when the work was (Complete) and erased, a line
  // written at the total, and nothing is drawn again.
  void End(bool Complete);

 private:
  using TClock = std::chrono::steady_clock;
  void Draw();  // Lock_ held
  void EraseLocked();
  void Tick(std::stop_token Stop);

  std::FILE* const To_;
  const TProgressForm Form_;
  const TClock::time_point Start_ = TClock::now();
  TClock::time_point StageStart_ = Start_;
  std::mutex Lock_;
  std::condition_variable_any Wake_;
  bool Shown_ = false;  // the bar is on the screen now
  bool Drawn_ = false;  // the bar has been on the screen
  bool Ended_ = false;
  double Done_ = 0;     // of this stage
  int Stage_ = 0;       // bounds before this one
  std::uint64_t Below_ = 0;
  std::jthread Ticker_;  // last: started once the rest is ready
};

}  // namespace tarnwick::cli
