// How a run is stopped from outside: Ctrl-C, SIGTERM and SIGHUP (a dropped
// session) set the flags the search reads, and a write to standard output
// that such a signal meets gives up once the reader has stalled for a second.
#pragma once

#include <atomic>
#include <string_view>

namespace tarnwick::cli {

// Set by a stop signal (Interrupted, and Stop, which ends the search), or by a
// failed write (Stop alone).
extern std::atomic<bool> Interrupted;
extern std::atomic<bool> Stop;

// Catches the stop signals; the thread that calls it is the one that writes
// standard output.
void CatchStopSignals();

enum class TWritten { All, Interrupted, Failed };  // Failed: errno tells why

// Writes Text to standard output, unbuffered. After a stop signal it still
// writes what the reader takes, but a write that waits a second for the
// reader is given up (Interrupted): a stalled reader cannot hold the run.
TWritten WriteOut(std::string_view Text);

}  // namespace tarnwick::cli
