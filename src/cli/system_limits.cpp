/*
 * Measures what the process may use (memory, address space, cores, a thread's stack) and reports
 * exceptions that nothing caught. The room functions gather figures from the system and from
 * /proc, and Smaller keeps the tightest along with the words that explain it. Throughout, 0 bytes
 * means that no limit is known, so a limit that is used up counts as 1 byte instead. ReportEscapes
 * must run before an exception escapes for its message to carry the program's name.
 */
#include "system_limits.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <exception>
#include <fstream>
#include <new>
#include <sstream>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tarnwick::cli {

namespace {

// A file that cannot be opened reads as empty text, in which CgroupRoom finds no mounts and so no
// limit.
std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// The number a cgroup file holds; none for "max", a missing file or a v1
// limit of 2^62 or more (its "unlimited").
std::uint64_t CgroupNumber(const std::string& Path) {
  std::ifstream In(Path);
  std::uint64_t n = 0;
  if (!(In >> n) || n >= std::uint64_t(1) << 62) return 0;
  return n;
}

// kB of a line of /proc/self/status ("VmSize:"), in bytes; 0 when unknown.
std::uint64_t StatusBytes(std::string_view Name) {
  // Goes word by word, so Name must include the colon to match.
  std::ifstream Status("/proc/self/status");
  for (std::string Field; Status >> Field;) {
    std::uint64_t KiB = 0;
    if (Field == Name && Status >> KiB) return KiB * 1024;
  }
  return 0;
}

// Empty fields are kept: "a,,b" gives three and an empty line gives one. The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> Fields(std::string_view Line, char Separator) {
  std::vector<std::string_view> Out;
  for (std::size_t At = 0;;) {
    const std::size_t End = Line.find(Separator, At);
    Out.push_back(Line.substr(At, End == std::string_view::npos ? End : End - At));
    if (End == std::string_view::npos) return Out;
    At = End + 1;
  }
}

std::uint64_t MemoryAvailable() {
#ifdef _WIN32
  MEMORYSTATUSEX Status{};
  // Windows rejects the call unless the structure's size is filled in first.
  Status.dwLength = sizeof Status;
  return GlobalMemoryStatusEx(&Status) ? Status.ullAvailPhys : 0;
#else
  std::ifstream Info("/proc/meminfo");
  for (std::string Name; Info >> Name;) {
    std::uint64_t KiB = 0;
    if (Name == "MemAvailable:" && Info >> KiB) return KiB * 1024;
    Info.ignore(1 << 10, '\n');
  }
  // Without a MemAvailable line the count of free pages stands in; it leaves out cache the kernel
  // could reclaim, so it tends to be lower.
  const long Pages = sysconf(_SC_AVPHYS_PAGES), Size = sysconf(_SC_PAGESIZE);
  return Pages > 0 && Size > 0 ? std::uint64_t(Pages) * std::uint64_t(Size) : 0;
#endif
}

// Only the pointer is kept, so the name must stay valid until the process ends.
const char* Program_ = "";

// Runs as the terminate handler. It rethrows the current exception just to sort it by type, with
// the derived types caught before std::exception; a terminate without an exception keeps the
// default reason.
[[noreturn]] void OnEscape() {
  const char *Lead = "", *Reason = "an internal error";
  if (const std::exception_ptr Escaped = std::current_exception()) {
    try {
      std::rethrow_exception(Escaped);
    } catch (const std::bad_alloc&) {
      Reason = "out of memory";
    } catch (const std::system_error& e) {
      Lead = "the system refused: ";  // most often a thread: "Resource temporarily unavailable"
      Reason = e.what();
    } catch (const std::exception& e) {
      Reason = e.what();
    } catch (...) {
    }
  }
  // a progress bar may be on the terminal's line
  std::fprintf(stderr, "%s%s: %s%s; the output is incomplete\n",
               isatty(fileno(stderr)) ? "\r\033[K" : "", Program_, Lead, Reason);
  std::fflush(stderr);
  // Leaves without running destructors or exit handlers, as other threads may still be at work;
  // buffered standard output is not flushed.
  _exit(2);
}

}  // namespace

TRoom Smaller(TRoom a, TRoom b) {
  if (a.Bytes == 0) return b;
  if (b.Bytes == 0) return a;
  return b.Bytes < a.Bytes ? b : a;
}

// Works on the contents of the two files, not their paths. The result is the least room left under
// the memory limits of the process's cgroups and their ancestors, since an enclosing cgroup's
// limit binds those inside it as well.
std::uint64_t CgroupRoom(std::string_view Cgroups, std::string_view MountInfo) {
  // mountinfo: ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS... - TYPE SOURCE SUPEROPTIONS
  struct TMount {
    std::string Root, Point;
    bool V2 = false;
  };
  std::vector<TMount> Mounts;  // of cgroup2, and of v1's memory controller
  for (const std::string_view Line : Fields(MountInfo, '\n')) {
    const std::vector<std::string_view> f = Fields(Line, ' ');
    // Optional fields may stand between the options and the dash, so the search starts at index 6,
    // the first place the dash can be.
    std::size_t Dash = 6;
    while (Dash < f.size() && f[Dash] != "-") ++Dash;
    if (Dash + 1 >= f.size()) continue;
    const bool V2 = f[Dash + 1] == "cgroup2";
    bool Memory = false;
    // A v1 mount names its controllers in the super options, three fields after the dash.
    if (f[Dash + 1] == "cgroup" && Dash + 3 < f.size()) {
      for (const std::string_view Option : Fields(f[Dash + 3], ',')) Memory |= Option == "memory";
    }
    if (V2 || Memory) Mounts.push_back({std::string(f[3]), std::string(f[4]), V2});
  }
  std::uint64_t Room = 0;
  for (const std::string_view Line : Fields(Cgroups, '\n')) {
    // HIERARCHY:CONTROLLERS:PATH; cgroup v2's has no controllers
    const std::size_t a = Line.find(':'), b = a == Line.npos ? a : Line.find(':', a + 1);
    if (b == Line.npos) continue;
    const std::string_view Controllers = Line.substr(a + 1, b - a - 1);
    const bool V2 = Line.substr(0, a) == "0" && Controllers.empty();
    bool Memory = false;
    for (const std::string_view c : Fields(Controllers, ',')) Memory |= c == "memory";
    if (!V2 && !Memory) continue;
    // The path is all that follows the second colon, so colons within it survive.
    const std::string Path(Line.substr(b + 1));
    for (const TMount& m : Mounts) {
      if (m.V2 != V2 || Path.compare(0, m.Root.size(), m.Root) != 0) continue;
      // the cgroup and each enclosing one up to the mount's root
      std::string Dir = m.Point + (m.Root == "/" ? Path : Path.substr(m.Root.size()));
      while (Dir.size() > m.Point.size() && Dir.back() == '/') Dir.pop_back();
      // With the mount at /sys/fs/cgroup, its root "/" and the path /a/b, this reads
      // /sys/fs/cgroup/a/b, then /sys/fs/cgroup/a, then /sys/fs/cgroup.
      while (true) {
        const std::uint64_t Limit = CgroupNumber(Dir + (V2 ? "/memory.max" : "/memory.limit_in_bytes"));
        if (Limit != 0) {
          const std::uint64_t Used =
              CgroupNumber(Dir + (V2 ? "/memory.current" : "/memory.usage_in_bytes"));
          // A full cgroup gives 1, because 0 would read as no limit.
          const std::uint64_t Left = Limit > Used ? Limit - Used : 1;
          if (Room == 0 || Left < Room) Room = Left;
        }
        if (Dir.size() <= m.Point.size()) break;
        // The lower bound keeps the cut from going above the mount point, where the loop ends.
        Dir.resize(std::max(Dir.rfind('/'), m.Point.size()));
      }
    }
  }
  return Room;
}

// With 8 GiB available on the machine and 2 GiB left in the cgroup, the result is 2 GiB with the
// cgroup's wording.
TRoom ResidentRoom() {
  TRoom Room{MemoryAvailable(), {}};
#ifndef _WIN32
  Room = Smaller(Room, {CgroupRoom(ReadFile("/proc/self/cgroup"), ReadFile("/proc/self/mountinfo")),
                        " in its cgroup"});
#endif
  return Room;
}

TRoom AddressRoom() {
  TRoom Room;
#ifndef _WIN32
  const struct {
    int Resource;
    std::string_view Used;
    const char* Why;
  } Limits[] = {{RLIMIT_AS, "VmSize:", " under the address-space limit (ulimit -v)"},
                {RLIMIT_DATA, "VmData:", " under the data limit (ulimit -d)"}};
  for (const auto& l : Limits) {
    rlimit Limit{};
    // An unlimited or unreadable resource adds nothing, so Room stays at 0 bytes when neither
    // limit is set.
    if (getrlimit(l.Resource, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY) continue;
    const std::uint64_t Used = StatusBytes(l.Used), Cap = Limit.rlim_cur;
    Room = Smaller(Room, {Cap > Used ? Cap - Used : 1, l.Why});
  }
#ifdef __GLIBC__
  // Further malloc arenas would each reserve address space that counts against the limit. The
  // setting affects the whole process, so this call does more than measure.
  if (Room.Bytes != 0) mallopt(M_ARENA_MAX, 1);
#endif
#endif
  return Room;
}

// Counts the cores in the process's affinity mask, not the machine's: pinned to 4 of 16 it gives
// 4. A failed query gives 0.
int CoresAllowed() {
#ifdef _WIN32
  DWORD_PTR Process = 0, System = 0;
  return GetProcessAffinityMask(GetCurrentProcess(), &Process, &System)
             ? std::popcount(static_cast<std::uint64_t>(Process))
             : 0;
#else
  cpu_set_t Set;
  CPU_ZERO(&Set);
  return sched_getaffinity(0, sizeof Set, &Set) == 0 ? CPU_COUNT(&Set) : 0;
#endif
}

std::uint64_t ThreadStackBytes() {
#if defined(__GLIBC__)
  pthread_attr_t Attr;
  std::size_t Size = 0, Guard = 0;
  if (pthread_getattr_default_np(&Attr) == 0) {
    pthread_attr_getstacksize(&Attr, &Size);
    pthread_attr_getguardsize(&Attr, &Guard);
    pthread_attr_destroy(&Attr);
  }
  // The guard area takes address space beside the stack, so both are counted; when the size is
  // unknown, 8 MiB is assumed.
  if (Size != 0) return Size + Guard;
#endif
  return std::uint64_t(8) << 20;
}

void ReportEscapes(const char* Program) {
  Program_ = Program;
  std::set_terminate(OnEscape);
}

}  // namespace tarnwick::cli
