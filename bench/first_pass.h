// What the start-up benchmark reads from each program it times, printed at the event
// loop's first pass: "first-pass MICROSECONDS-SINCE-THE-EPOCH PEAK-RSS-KiB" (-1 where
// the system does not say). Teardown stays out of both figures.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

// Prints the first-pass line on standard output and flushes it.
inline void ReportFirstPass() {
  const auto Now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  long PeakKiB = -1;
#ifndef _WIN32
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);) {
    if (Line.starts_with("VmHWM:")) PeakKiB = std::stol(Line.substr(6));
  }
#endif
  std::printf("first-pass %lld %ld\n", static_cast<long long>(Now.count()), PeakKiB);
  std::fflush(stdout);
}

#ifdef _WIN32
namespace first_pass {
inline HHOOK Hook = nullptr;

inline LRESULT CALLBACK OnGetMessage(int Code, WPARAM W, LPARAM L) {
  const LRESULT Next = CallNextHookEx(Hook, Code, W, L);
  if (Hook) {
    UnhookWindowsHookEx(std::exchange(Hook, nullptr));
    ReportFirstPass();
  }
  return Next;
}
}  // namespace first_pass

// Reports once, when this thread's message loop first takes a message, whoever runs the loop.
inline void ReportAtFirstMessage() {
  first_pass::Hook =
      SetWindowsHookExA(WH_GETMESSAGE, first_pass::OnGetMessage, nullptr, GetCurrentThreadId());
}
#endif
