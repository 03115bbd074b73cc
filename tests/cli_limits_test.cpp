// The memory a process's cgroup leaves it, read from cgroup trees laid out as the
// kernel lays them out, in a folder of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "system_limits.h"

namespace {

namespace fs = std::filesystem;

// One row of the table: the two proc files are handed over as text, while the limit and usage
// files are written to disk.
struct TCase {
  const char* What;
  std::string Cgroups;                      // /proc/self/cgroup
  std::string Mounts;                       // /proc/self/mountinfo, ROOT for the folder
  std::map<std::string, std::string> Files;  // under the folder
  // Bytes left; 0 means no limit was found, so a cgroup over its limit (1200 used of 1000) expects
  // 1 instead.
  std::uint64_t Room;
};

// Room is limit minus usage, the least over the cgroup and its ancestors: a leaf with 500 - 100 =
// 400 wins over a parent with 1000 - 300 = 700, and a level at "max" sets no bound.
TEST(CgroupRoom, IsTheLeastAnyEnclosingLimitLeaves) {
  // The fourth field is the mount's root within the hierarchy: where it is /ns, the cgroup /ns/c
  // lies at unified/c.
  const std::string V2 = "30 23 0:26 / ROOT/unified rw,nosuid - cgroup2 cgroup2 rw\n";
  const std::string V1 = "40 23 0:30 / ROOT/memory rw,nosuid - cgroup cgroup rw,memory\n"
                         "41 23 0:31 / ROOT/cpu rw - cgroup cgroup rw,cpu\n";
  // The v1 "unlimited" number is 2^63 - 4096, the largest whole page count in bytes, and must give
  // 0.
  const TCase Cases[] = {
      {"v2, the parent's limit", "0::/a/b\n", V2,
       {{"unified/a/b/memory.max", "max\n"}, {"unified/a/b/memory.current", "100\n"},
        {"unified/a/memory.max", "1000\n"}, {"unified/a/memory.current", "300\n"}},
       700},
      {"v2, the leaf's tighter limit", "0::/a/b\n", V2,
       {{"unified/a/b/memory.max", "500\n"}, {"unified/a/b/memory.current", "100\n"},
        {"unified/a/memory.max", "1000\n"}, {"unified/a/memory.current", "300\n"}},
       400},
      {"v2, no limit", "0::/a\n", V2, {{"unified/a/memory.max", "max\n"}}, 0},
      {"v2, over its limit", "0::/a\n", V2,
       {{"unified/a/memory.max", "1000\n"}, {"unified/a/memory.current", "1200\n"}}, 1},
      {"v1 beside v2 without the memory controller", "4:memory:/x\n2:cpu:/\n0::/\n", V1 + V2,
       {{"memory/x/memory.limit_in_bytes", "2000\n"}, {"memory/x/memory.usage_in_bytes", "500\n"}},
       1500},
      {"v1, unlimited", "4:memory:/x\n", V1,
       {{"memory/x/memory.limit_in_bytes", "9223372036854771712\n"},
        {"memory/x/memory.usage_in_bytes", "500\n"}},
       0},
      {"v2 in a cgroup namespace: the mount's root is the cgroup", "0::/ns/c\n",
       "30 23 0:26 /ns ROOT/unified rw - cgroup2 cgroup2 rw\n",
       {{"unified/c/memory.max", "800\n"}, {"unified/c/memory.current", "200\n"}}, 600},
      {"no memory controller mounted", "4:memory:/x\n", "41 23 0:31 / ROOT/cpu rw - cgroup cgroup rw,cpu\n",
       {{"cpu/x/memory.limit_in_bytes", "2000\n"}}, 0},
  };
  const fs::path Root = fs::path(testing::TempDir()) / "cgroup_room";
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.What);
    // Cases share paths, and a file one leaves out must be absent: "v2, no limit" has no
    // memory.current, which the case before it wrote.
    fs::remove_all(Root);
    for (const auto& [Path, Text] : c.Files) {
      fs::create_directories((Root / Path).parent_path());
      // The temporary stream closes at the end of the statement, so the text is on disk before it
      // is read.
      std::ofstream(Root / Path) << Text;
    }
    std::string Mounts = c.Mounts;
    // Each search starts again from the beginning, so the loop ends only if Root's own path does
    // not contain "ROOT".
    for (std::size_t At; (At = Mounts.find("ROOT")) != std::string::npos;) {
      Mounts.replace(At, 4, Root.string());
    }
    EXPECT_EQ(tarnwick::cli::CgroupRoom(c.Cgroups, Mounts), c.Room);
  }
  fs::remove_all(Root);
}

}  // namespace
