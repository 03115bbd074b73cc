// What the system lets a run take: the cores it may run on, the memory it has
// available, a cgroup's limit, the limits on the address space (ulimit -v, -d);
// and what happens when it refuses memory or a thread all the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::cli {

// Bytes a run may still take (0: unknown, no bound found) and, for messages,
// what sets that bound (empty: the memory the system has available).
struct TRoom {
  std::uint64_t Bytes = 0;
  std::string Why;
};

// The smaller room of a and b, a known one before an unknown.
TRoom Smaller(TRoom a, TRoom b);

// Resident memory: what the system has available, within what the process's
// cgroup allows it beyond what the cgroup uses.
TRoom ResidentRoom();

// The address space RLIMIT_AS and RLIMIT_DATA leave beyond what is mapped now;
// unknown when neither is set. A limit set makes every malloc arena share one,
// since each thread's own reserves 64 MiB of the space.
TRoom AddressRoom();

// The cores this process may run on, as its affinity mask allows (taskset, a
// cpuset, mpirun's binding of a rank); 0 when unknown.
int CoresAllowed();

// The address space a thread's stack takes.
std::uint64_t ThreadStackBytes();

// The room in the memory cgroup that Cgroups (/proc/self/cgroup) names, its
// folders found through MountInfo (/proc/self/mountinfo): the least that its
// limit (cgroup v2's memory.max, v1's memory.limit_in_bytes), or an enclosing
// cgroup's, leaves beyond what that cgroup uses; 0 when none is limited.
std::uint64_t CgroupRoom(std::string_view Cgroups, std::string_view MountInfo);

// From here on, an exception that escapes on any thread (memory or a thread the
// system refused, past the explorer's fallbacks) ends the process with one line
// on standard error, "Program: out of memory; the output is incomplete", and exit 2.
void ReportEscapes(const char* Program);

}  // namespace tarnwick::cli
