// Runs that stop and are taken up again from their checkpoint give what an
// uninterrupted run gives; damaged or foreign checkpoints are refused and left
// as they were; the runner's End only ever falls, however the tasks race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "checkpoint.h"
#include "explorer.h"
#include "runner.h"

namespace {

using namespace tarnwick;

std::string TempPath(const std::string& Name) {
  return (std::filesystem::temp_directory_path() /
          ("tarnwick-" + std::to_string(::getpid()) + "-" + Name))
      .string();
}

std::string Read(const std::string& Path) {
  std::ifstream File(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

// This process's threads, counting the tasks finished, and stopping the run once After
// have: an interruption at a task boundary of whichever job is running then.
class TStoppingRunner final : public TRunner {
 public:
  TStoppingRunner(std::atomic<bool>& Stop, int After) : Stop_(Stop), Left_(After) {}
  bool Run(TJob& Job, const TExploreOptions& Options) override {
    auto Inner = std::move(Job.Finished);
    Job.Finished = [&](std::size_t t, std::int64_t r) {
      Inner(t, r);
      ++Ran;
      if (--Left_ == 0) Stop_ = true;
    };
    return RunJobHere(Job, Options);
  }
  int Ran = 0;

 private:
  std::atomic<bool>& Stop_;
  int Left_;
};

struct TCase {
  const char* Name;
  // kept as the tasks done in order without a set: those finished after a gap are done
  // again, so it runs on one thread, where there is none
  bool Scan;
  std::function<std::string(const TExploreOptions&)> Run;  // its result, as text
};

std::string SetText(const std::vector<std::int64_t>& Set) {
  std::string t;
  for (const std::int64_t m : Set) t += std::to_string(m) + " ";
  return t.empty() ? "none" : t;
}

// Each run stopped after a few tasks, at several points, and then run again from its
// checkpoint (stopped again once, for the first points), gives the uninterrupted result,
// having run each task once (a scan: but for those finished past the first unfinished).
TEST(Checkpoint, AStoppedRunResumedGivesTheWholeResult) {
  const TCase Cases[] = {
      {"count", false, [](const TExploreOptions& o) { return std::to_string(CountFamily({5, 4}, o)); }},
      {"count below a bound", false,
       [](const TExploreOptions& o) { return std::to_string(CountFamily({.Size = 3, .Below = 30000}, o)); }},
      {"distinct count", false,
       [](const TExploreOptions& o) {
         return std::to_string(CountFamily({.Digits = 4, .Size = 4, .Distinct = true}, o));
       }},
      {"smallest below a bound", true,
       [](const TExploreOptions& o) { return SetText(SmallestSet({.Size = 4, .Below = 1200}, o)); }},
      {"no smallest below a bound", true,
       [](const TExploreOptions& o) { return SetText(SmallestSet({.Size = 4, .Below = 1109}, o)); }},
      // the bound grows to 2048: stops land in several bounds' scans
      {"smallest anywhere", true,
       [](const TExploreOptions& o) { return SetText(SmallestSetAnywhere({.Size = 4}, MaxBelow, o)); }},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const int Jobs = c.Scan ? 1 : 3;
    std::atomic<bool> Never{false};
    TStoppingRunner Whole(Never, -1);
    const std::string Want = c.Run({.Jobs = Jobs, .Runner = &Whole});
    for (const int After : {1, 7, 40, 300, 2000}) {
      SCOPED_TRACE("stopped after " + std::to_string(After) + " tasks");
      const std::string Path = TempPath("resume");
      std::filesystem::remove(Path);
      std::string Got;
      int Ran = 0, Legs = 0;
      for (int Leg = 0; Leg < 3; ++Leg, ++Legs) {
        TCheckpoint Kept(Path, c.Name);
        std::atomic<bool> Stop{false};
        TStoppingRunner Stopping(Stop, Leg < 2 ? After * (Leg + 1) : -1);
        Got = c.Run({.Jobs = Jobs, .Stop = &Stop, .Runner = &Stopping, .Checkpoint = &Kept});
        Ran += Stopping.Ran;
        if (!Stop) break;  // it ended before the stop
        EXPECT_TRUE(std::filesystem::exists(Path)) << "nothing kept at leg " << Leg;
      }
      EXPECT_EQ(Got, Want);
      // a scan's task that has a set is not kept as done: it runs again
      EXPECT_LE(Ran, Whole.Ran + (c.Scan ? Legs : 0)) << "in " << Legs + 1 << " legs";
      EXPECT_GE(Ran, Whole.Ran);
      // finished: the answer at once, though the run is stopped before it starts
      TCheckpoint Done(Path, c.Name);
      EXPECT_TRUE(Done.Finished);
      std::atomic<bool> Stopped{true};  // a run that started would give nothing
      EXPECT_EQ(c.Run({.Jobs = Jobs, .Stop = &Stopped, .Checkpoint = &Done}), Want);
      std::filesystem::remove(Path);
    }
  }
}

// Another run's checkpoint, a truncated or an altered one: refused with a message naming
// the file, which is left as it was.
TEST(Checkpoint, RefusesForeignAndDamagedFilesAndLeavesThem) {
  const std::string Path = TempPath("refused");
  {
    TCheckpoint Kept(Path, "count --digits 5 --size 3");
    Kept.Values = {1234};
    Kept.Tasks(70)[3] = true;
    Kept.Save();
  }
  const std::string Good = Read(Path);
  struct {
    const char* Name;
    std::string Bytes;
    const char* Run;
    const char* Says;
  } Cases[] = {
      {"another run's", Good, "count --digits 5 --size 4", "belongs to another run"},
      {"truncated", Good.substr(0, Good.size() - 5), "count --digits 5 --size 3", "truncated or altered"},
      {"cut to its half", Good.substr(0, Good.size() / 2), "count --digits 5 --size 3", "truncated or altered"},
      {"empty", "", "count --digits 5 --size 3", "truncated or altered"},
      {"a task's bit changed", [&] {
         std::string b = Good;
         b[b.find("done 70 ") + 8] ^= 1;
         return b;
       }(), "count --digits 5 --size 3", "truncated or altered"},
      {"the count changed", [&] {
         std::string b = Good;
         b[b.find("1234")] = '2';
         return b;
       }(), "count --digits 5 --size 3", "truncated or altered"},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << c.Bytes;
    try {
      TCheckpoint Kept(Path, c.Run);
      ADD_FAILURE() << "not refused";
    } catch (const TCheckpointError& e) {
      const std::string Why = e.what();
      EXPECT_NE(Why.find(Path), std::string::npos) << Why;
      EXPECT_NE(Why.find(c.Says), std::string::npos) << Why;
      EXPECT_EQ(Why.find('\n'), std::string::npos) << Why;
    }
    EXPECT_EQ(Read(Path), c.Bytes);
  }
  // the good one reads back as it was written
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Good;
  TCheckpoint Kept(Path, "count --digits 5 --size 3");
  EXPECT_EQ(Kept.Values, std::vector<std::uint64_t>{1234});
  ASSERT_EQ(Kept.Done.size(), 70u);
  EXPECT_TRUE(Kept.Done[3]);
  EXPECT_EQ(std::count(Kept.Done.begin(), Kept.Done.end(), true), 1);
  std::filesystem::remove(Path);
}

// Tasks past the first with the answer, handed out while it runs, find theirs after it
// does, on many threads: End stays at the first one's (a scan's best so far, never
// raised by a later find).
TEST(Runner, EndOnlyFallsWhenLaterTasksFinishLast) {
  constexpr std::size_t First = 3000;
  using Clock = std::chrono::steady_clock;
  // waits up to two seconds for Ready, so that a machine short of threads still ends
  const auto WaitFor = [](const auto& Ready) {
    for (const auto Until = Clock::now() + std::chrono::seconds(2); !Ready() && Clock::now() < Until;) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  };
  for (int Round = 0; Round < 5; ++Round) {
    std::atomic<int> Later{0};  // tasks past the first that have started
    std::atomic<bool> FirstFound{false};
    TJob Job;
    Job.Weights.assign(20000, 1.0);
    Job.Ends = true;
    Job.NewWorker = [&] {
      return [&](std::size_t t) -> std::int64_t {
        if (t < First) return 0;
        if (t == First) {
          WaitFor([&] { return Later.load() >= 8; });
          Job.LowerEnd(t + 1);
          FirstFound = true;
        } else {
          ++Later;
          WaitFor([&] { return FirstFound.load(); });
          Job.LowerEnd(t + 1);
        }
        return 1;
      };
    };
    std::size_t Finished = 0;
    Job.Finished = [&](std::size_t, std::int64_t) { ++Finished; };
    ASSERT_TRUE(RunJob(Job, {.Jobs = 16}));
    EXPECT_GE(Later.load(), 8) << "the race did not happen";
    EXPECT_EQ(Job.End.load(), First + 1);
    EXPECT_GE(Finished, First + 1);  // every task before it, and it
  }
}

}  // namespace
