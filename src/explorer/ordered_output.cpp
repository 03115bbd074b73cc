#include "ordered_output.h"

#include <algorithm>
#include <chrono>

namespace tarnwick::family {
namespace {

// Units a ring holds at the least: the first units are the heaviest, and the
// workers run on past them by many light ones; memory stays bounded by the
// bytes held, not by the units.
constexpr std::size_t RingUnits = std::size_t(1) << 14;

}  // namespace

TOrderedOutput::TOrderedOutput(std::size_t Units, int Jobs, const std::atomic<bool>* Stop)
    : Ring_(std::max<std::size_t>(std::size_t(Jobs) * 16, RingUnits)),
      MaxHeld_(std::size_t(Jobs) * 4 * WriteBlockBytes),
      End_(Units),
      Stop_(Stop),
      Slots_(Ring_) {}

void TOrderedOutput::NewBlockLocked(std::string& Block) {
  if (!Spare_.empty()) {
    Block = std::move(Spare_.back());
    Spare_.pop_back();
  }
  Block.clear();
  Block.reserve(WriteBlockBytes + 8192);  // a set's text seldom overflows the block
}

void TOrderedOutput::NewBlock(std::string& Block) {
  std::lock_guard Hold(Lock_);
  NewBlockLocked(Block);
}

bool TOrderedOutput::WakeIfStopped() {
  if (!Stopped()) return false;
  Arrived_.notify_one();
  Room_.notify_all();
  return true;
}

template <class F>
void TOrderedOutput::WaitForRoom(std::unique_lock<std::mutex>& Hold, F Ready) {
  if (WakeIfStopped()) return;
  ++Waiting_;
  Room_.wait(Hold, [&] { return Ready() || Stopped(); });
  --Waiting_;
}

bool TOrderedOutput::Start(std::size_t t) {
  std::unique_lock Hold(Lock_);
  WaitForRoom(Hold, [&] {
    return t >= End_ || (t < Written_ + Ring_ && (Held_ <= MaxHeld_ || t == Written_));
  });
  return t < End_ && !Stopped();
}

bool TOrderedOutput::Pass(std::size_t t, std::string& Block) {
  std::unique_lock Hold(Lock_);
  Held_ += Block.size();
  Slots_[t % Ring_].Blocks.push_back(std::move(Block));
  if (t == Written_) Arrived_.notify_one();
  WaitForRoom(Hold, [&] { return Held_ <= MaxHeld_ || t == Written_ || t >= End_; });
  NewBlockLocked(Block);
  return !Stopped() && t < End_;
}

void TOrderedOutput::Finish(std::size_t t, std::string& Block) {
  std::lock_guard Hold(Lock_);
  TSlot& Slot = Slots_[t % Ring_];
  Held_ += Block.size();
  if (Block.size() >= WriteBlockBytes / 2) {
    Slot.Blocks.push_back(std::move(Block));
    NewBlockLocked(Block);
  } else if (!Block.empty()) {  // a copy of its size: many units' ends may wait in the ring
    Slot.Blocks.emplace_back(Block);
    Block.clear();
  }
  Slot.Done = true;
  if (!WakeIfStopped() && t == Written_) Arrived_.notify_one();
}

void TOrderedOutput::EndBefore(std::size_t t) {
  std::lock_guard Hold(Lock_);
  End_ = std::min(End_, t);
  Arrived_.notify_one();
  Room_.notify_all();
}

bool TOrderedOutput::Drain(const TWriteText& Write,
                           const std::function<void(std::size_t Written, bool Boundary)>& Tick) {
  std::vector<std::string> Taken;
  auto Ticked = std::chrono::steady_clock::now();
  std::size_t TickedWhole = 0;  // the units Tick was last given
  bool Begun = false;           // some of the oldest unit's text, not all, is written
  while (!Stopped()) {
    std::size_t Whole = 0;  // units whose text is all in Taken or written
    bool Idle = false;      // nothing of the next unit's is in yet: the writer will wait
    {
      std::unique_lock Hold(Lock_);
      for (std::string& Block : Taken) {
        if (Block.capacity() >= WriteBlockBytes) Spare_.push_back(std::move(Block));
      }
      Taken.clear();
      if (Written_ >= End_) break;
      TSlot& Slot = Slots_[Written_ % Ring_];
      Arrived_.wait(Hold, [&] { return !Slot.Blocks.empty() || Slot.Done || Stopped(); });
      Taken.swap(Slot.Blocks);
      for (const std::string& Block : Taken) Held_ -= Block.size();
      if (Slot.Done) {
        Slot.Done = false;
        ++Written_;
        Begun = false;
      } else if (!Taken.empty()) {
        Begun = true;
      }
      Whole = Written_;
      const TSlot& Next = Slots_[Written_ % Ring_];
      Idle = Next.Blocks.empty() && !Next.Done;
      if (Waiting_ > 0) Room_.notify_all();
    }
    for (const std::string& Block : Taken) {
      if (Stopped()) break;
      Write(Block);
    }
    // what is written is told before a wait, which may be long
    const auto Now = std::chrono::steady_clock::now();
    if (Tick && (Now - Ticked >= std::chrono::milliseconds(50) || (Idle && Whole != TickedWhole))) {
      Ticked = Now;
      TickedWhole = Whole;
      Tick(Whole, !Begun);
    }
  }
  {
    std::lock_guard Hold(Lock_);
    Room_.notify_all();
  }
  return !Stopped();
}

}  // namespace tarnwick::family
