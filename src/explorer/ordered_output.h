// The text of numbered units of work, made on many threads, written by one in
// the units' order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "explorer.h"

namespace tarnwick::family {

// Each unit's text fills blocks in a slot of a ring; the writing thread takes
// the slots in unit order, so the output is ordered. The oldest unit's blocks
// are written as they fill; the other units' wait in their slots, and once
// the slots hold MaxHeld bytes, the other workers wait for room before they
// add a block or start a unit: memory stays within about MaxHeld bytes and a
// block per worker, however large one unit's output is. The ring is long, so
// that the workers run on while the writing thread waits for a core.
//
// The waits take no timeout: a stop wakes them. EndBefore notifies; the caller's
// Stop, which a signal handler may set, notifies no one, so the first thread
// that sees it here wakes the others. For that, the workers' own work polls
// Stop and comes back here: the one on the oldest unit never waits for room,
// so one always does.
class TOrderedOutput {
 public:
  // Stop: the caller's, which ends the work; may be null.
  TOrderedOutput(std::size_t Units, int Jobs, const std::atomic<bool>* Stop);

  // Whether the caller's Stop is set.
  bool Stopped() const { return Stop_ && Stop_->load(); }

  // A worker's side, for the unit t it has taken; it fills one block at a time.
  // Gives Block an empty buffer, a written one when there is one to reuse.
  void NewBlock(std::string& Block);
  // Waits until unit t may start: its slot is free and there is room; false on a
  // stop or when the output ends before t: neither it nor a later unit is wanted.
  bool Start(std::size_t t);
  // Hands on Block, full, waits for room and gives Block a new buffer; false
  // when stopped or ended before t meanwhile: the rest of the unit is not wanted.
  bool Pass(std::size_t t, std::string& Block);
  // Hands on what is in Block as the unit's last text; Block stays usable.
  void Finish(std::size_t t, std::string& Block);
  // Ends the output before unit t (or where it ends already, if earlier): Drain
  // writes the units before t and ends, the later units' text is not wanted.
  void EndBefore(std::size_t t);

  // The writer's side: hands every unit's blocks to Write in order until all are
  // written (those before its end, when it ends early) or a stop. Calls Tick with
  // the number of units wholly given to Write, and whether Write has had nothing
  // of the later units yet (a place the text can be cut back to): at most every
  // 50 ms while it writes, and before it waits with units written since the last
  // call. Wakes waiting workers at the end, so that they see a stop. False when
  // stopped early.
  bool Drain(const TWriteText& Write,
             const std::function<void(std::size_t Written, bool Boundary)>& Tick);

 private:
  struct TSlot {
    std::vector<std::string> Blocks;
    bool Done = false;  // the unit's last block is in
  };
  void NewBlockLocked(std::string& Block);
  // Lock_ held: on a stop, wakes every waiting thread; true then.
  bool WakeIfStopped();
  template <class F>
  void WaitForRoom(std::unique_lock<std::mutex>& Hold, F Ready);

  const std::size_t Ring_, MaxHeld_;
  std::size_t End_;  // the units wanted: all, or those before a unit that ended the output
  const std::atomic<bool>* Stop_;
  std::vector<TSlot> Slots_;
  std::vector<std::string> Spare_;  // written full-size blocks, kept for their allocated pages
  std::mutex Lock_;
  std::condition_variable Arrived_;  // for the writer: the oldest unit has news
  std::condition_variable Room_;     // for the workers: blocks written, or a slot free
  std::size_t Written_ = 0;          // units wholly handed to Write so far
  std::size_t Held_ = 0;             // bytes in the slots
  std::size_t Waiting_ = 0;          // workers waiting on Room_
};

}  // namespace tarnwick::family
