/*
 * Draws a run's progress from a ticker thread: a report only stores the share done under Lock_,
 * and Tick wakes at a fixed interval to write it as a bar or a JSON line. Bound opens a new stage,
 * and a bar erased for other output comes back at the next tick. End stops the drawing for good
 * and joins the ticker; the private drawing methods expect Lock_ to be held already.
 */
#include "progress.h"

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace tarnwick::cli {
namespace {

// "1:05", "2:03:04"
std::string Clock(double Seconds) {
  // Rounds to the nearest second, so 7383.6 becomes 7384 and prints as "2:03:04".
  const long s = long(Seconds + 0.5);
  char Text[32];
  if (s >= 3600) {
    std::snprintf(Text, sizeof Text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(Text, sizeof Text, "%ld:%02ld", s / 60, s % 60);
  }
  return Text;
}

}  // namespace

TProgressReport::TProgressReport(TProgressForm Form, std::FILE* To)
    : To_(To), Form_(Form == TProgressForm::Bar && !isatty(fileno(To)) ? TProgressForm::None : Form) {
  // Without a form to draw no thread starts, which is why End checks joinable().
  if (Form_ != TProgressForm::None) Ticker_ = std::jthread([this](std::stop_token s) { Tick(s); });
}

TProgressReport::~TProgressReport() {
  End(false);
}

void TProgressReport::Tick(std::stop_token Stop) {
  // a bar redrawn five times a second
  const auto Every =
      Form_ == TProgressForm::Json ? ProgressLineEvery : std::chrono::milliseconds(200);
  std::unique_lock Hold(Lock_);
  while (!Ended_) {
    // The wait gives up Lock_ while it sleeps, so reports get through between draws.
    Wake_.wait_for(Hold, Stop, Every, [&] { return Ended_; });
    if (Ended_ || Stop.stop_requested()) return;
    if (Form_ == TProgressForm::Json || TClock::now() - Start_ >= std::chrono::seconds(1)) Draw();
  }
}

void TProgressReport::operator()(double Done) {
  if (Form_ == TProgressForm::None) return;
  std::lock_guard Hold(Lock_);
  Done_ = std::clamp(std::max(Done, Done_), 0.0, 1.0);  // reports from threads arrive out of order
}

void TProgressReport::Bound(std::uint64_t Below) {
  std::lock_guard Hold(Lock_);
  // The first bound keeps stage 0; only a later one adds 100 to the JSON total.
  if (Below_ != 0) ++Stage_;
  Below_ = Below;
  Done_ = 0;
  StageStart_ = TClock::now();
  if (!Ended_ && (Form_ == TProgressForm::Json || Shown_)) Draw();
}

void TProgressReport::Erase() {
  std::lock_guard Hold(Lock_);
  EraseLocked();
}

void TProgressReport::End(bool Complete) {
  {
    std::lock_guard Hold(Lock_);
    if (Ended_) return;
    // a bar erased a moment ago for the output is completed all the same
    if (Complete && (Drawn_ || Form_ == TProgressForm::Json)) {
      Done_ = 1;
      Draw();
    }
    EraseLocked();
    Ended_ = true;
  }
  // Lock_ is released by now: Tick must take it again to see Ended_, so joining under it would
  // deadlock.
  Wake_.notify_all();
  if (Ticker_.joinable()) Ticker_.join();
}

void TProgressReport::Draw() {
  const double Elapsed = std::chrono::duration<double>(TClock::now() - Start_).count();
  const double InStage = std::chrono::duration<double>(TClock::now() - StageStart_).count();
  const bool Known = Done_ > 0;
  // Scales the time of this stage alone: 30 s at a share of 0.25 leaves 30 * 0.75 / 0.25 = 90 s.
  const double Left = Known ? InStage * (1 - Done_) / Done_ : 0;
  if (Form_ == TProgressForm::Json) {
    char Eta[32] = "null";
    if (Known) std::snprintf(Eta, sizeof Eta, "%.1f", Left);
    char Below[48] = "";
    if (Below_ != 0) std::snprintf(Below, sizeof Below, ",\"below\":%llu", (unsigned long long)Below_);
    // In stage 2 at a share of 0.5 this gives done 250.00 and total 300.
    std::fprintf(To_, "{\"done\":%.2f,\"total\":%d,\"elapsed\":%.1f,\"eta\":%s%s}\n",
                 100.0 * (Stage_ + Done_), 100 * (Stage_ + 1), Elapsed, Eta, Below);
    std::fflush(To_);
    return;
  }
  constexpr int Width = 40;
  const int Filled = int(Done_ * Width);
  const std::string Times = " " + Clock(Elapsed) + " elapsed" +
                            (Known && Done_ < 1 ? ", " + Clock(Left) + " left" : "");
  const std::string Label = Below_ ? " below " + std::to_string(Below_) : "";
  std::fprintf(To_, "\r[%s%s] %3d%%%s%s\033[K", std::string(std::size_t(Filled), '#').c_str(),
               std::string(std::size_t(Width - Filled), '.').c_str(), int(Done_ * 100),
               Label.c_str(), Times.c_str());
  std::fflush(To_);
  Shown_ = Drawn_ = true;
}

void TProgressReport::EraseLocked() {
  if (!Shown_) return;
  std::fputs("\r\033[K", To_);
  std::fflush(To_);
  Shown_ = false;
}

}  // namespace tarnwick::cli
