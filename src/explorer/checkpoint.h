// What a long run keeps on disk of its finished work, so that a run of the same
// arguments, killed or stopped, takes up where it ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick {

// One line naming the file: why it cannot be used or kept.
class TCheckpointError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file holds the run it belongs to (the arguments that decide the result and the
// program's version), whether the run finished, a few numbers (the run's own: a count so
// far, a bound reached, an answer) and which of its tasks are done, and a checksum. It is
// replaced whole, through a temporary file made durable first, so that a kill at any
// moment leaves the old state or the new one.
class TCheckpoint {
 public:
  // The checkpoint of Run in Path: read when the file exists, new otherwise. Throws
  // TCheckpointError, without touching the file, when it belongs to another run, is
  // truncated or altered, or cannot be read. Keeps: whether Save writes the file (the
  // processes of a shared run that only follow it do not).
  TCheckpoint(std::string Path, std::string Run, bool Keeps = true);
  // The same from Bytes, a checkpoint's file as Bytes() gives it (empty: a new one).
  TCheckpoint(std::string Path, std::string Run, const std::string& Bytes, bool Keeps);

  const std::string& Path() const { return Path_; }
  // The file as it was read; empty when there was none.
  const std::string& Bytes() const { return Bytes_; }
  bool Resumed() const { return !Bytes_.empty(); }

  bool Finished = false;
  std::vector<std::uint64_t> Values;
  std::vector<bool> Done;  // [task]
  // How often SaveIfDue writes, at most.
  std::chrono::duration<double> Interval{60.0};

  // Done for a job of Tasks tasks: kept when it has that many (from the file), else
  // all false. Throws when the file's has another size (another run after all).
  std::vector<bool>& Tasks(std::size_t Tasks);
  // Writes the file now (when this process keeps it). Throws TCheckpointError.
  void Save();
  // Whether Interval has passed since the last write.
  bool Due() const { return std::chrono::steady_clock::now() - Saved_ >= Interval; }
  // Writes it when Interval has passed since the last write; a failure is kept for
  // Error() and the run goes on, since the run itself is still good.
  void SaveIfDue();
  // Writes it now, a failure kept as SaveIfDue keeps it (a run that stops).
  void SaveQuietly();
  // The first failed write's reason; empty when every write succeeded.
  const std::string& Error() const { return Error_; }

 private:
  void Parse(const std::string& Text);
  std::string Text() const;

  const std::string Path_, Run_;
  const bool Keeps_;
  std::string Bytes_;
  std::string Error_;
  std::chrono::steady_clock::time_point Saved_ = std::chrono::steady_clock::now();
};

}  // namespace tarnwick
