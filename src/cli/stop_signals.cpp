#include "stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#ifndef _WIN32
#include <pthread.h>
#include <unistd.h>
#endif

namespace tarnwick::cli {

std::atomic<bool> Interrupted{false};
std::atomic<bool> Stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

#ifdef _WIN32

namespace {
extern "C" void OnStopSignal(int) {
  Interrupted = true;
  Stop = true;
}
}  // namespace

void CatchStopSignals() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
}

TWritten WriteOut(std::string_view Text) {
  return std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size() ? TWritten::All
                                                                          : TWritten::Failed;
}

#else

namespace {

pthread_t Writer;
std::atomic<bool> Writing{false};  // the writer is in WriteOut
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// A signal the kernel gave another thread goes on to the writer, so that its
// blocked write returns (no SA_RESTART); a stop that arrives while it writes
// sets an alarm, so that a write that was about to start when the signal came
// is interrupted too, a second later. The alarm repeats while the writer waits.
extern "C" void OnSignal(int Signal) {
  const int Saved = errno;
  if (Signal != SIGALRM) {
    Interrupted = true;
    Stop = true;
  }
  if (!pthread_equal(pthread_self(), Writer)) {
    pthread_kill(Writer, Signal);
  } else if (Writing && Interrupted) {
    alarm(1);
  }
  errno = Saved;
}

}  // namespace

void CatchStopSignals() {
  Writer = pthread_self();
  struct sigaction Action {};
  Action.sa_handler = OnSignal;
  sigemptyset(&Action.sa_mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGALRM}) sigaddset(&Action.sa_mask, s);
  Action.sa_flags = 0;  // no SA_RESTART: a blocked write returns EINTR
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGALRM}) {
    struct sigaction Was {};
    // a SIGHUP ignored from the start (nohup) stays ignored: the run is meant to outlive
    // the session
    if (s == SIGHUP && sigaction(s, nullptr, &Was) == 0 && Was.sa_handler == SIG_IGN) continue;
    sigaction(s, &Action, nullptr);
  }
}

TWritten WriteOut(std::string_view Text) {
  Writing = true;
  if (Interrupted) alarm(1);  // stopped already: this write is bounded too
  TWritten Result = TWritten::All;
  while (!Text.empty()) {
    const ssize_t n = write(STDOUT_FILENO, Text.data(), Text.size());
    if (n >= 0) {
      Text.remove_prefix(std::size_t(n));
    } else if (errno != EINTR) {
      Result = TWritten::Failed;
      break;
    } else if (Interrupted) {
      Result = TWritten::Interrupted;
      break;
    }
  }
  Writing = false;
  if (Interrupted) alarm(0);
  return Result;
}

#endif

}  // namespace tarnwick::cli
