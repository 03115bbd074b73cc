/*
 * Turns a run's progress into a small text file and back. Text and Parse mirror each other field
 * by field, so a change to the format must be made in both. Both constructors lead to Parse, which
 * fills the public state that a run then updates in place between saves. Save puts that state on
 * disk through a temporary file and a rename, while SaveIfDue and SaveQuietly wrap it to remember
 * a failure instead of throwing.
 */
#include "checkpoint.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tarnwick {
namespace {

constexpr std::string_view Magic = "tarnwick checkpoint 1\n";

// 64-bit FNV-1a: enough to tell a truncated or altered file, which is all it is for.
std::uint64_t Checksum(std::string_view Text) {
  std::uint64_t h = 0xcbf29ce484222325u;
  // The cast keeps a char above 0x7f from being sign-extended into the upper bits.
  for (const char c : Text) h = (h ^ std::uint8_t(c)) * 0x100000001b3u;
  return h;
}

std::string Hex(std::uint64_t v) {
  char Text[17];
  std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(v));
  return Text;
}

std::string ErrnoText() {
  return std::strerror(errno);
}

// Writes all of Text to Fd.
bool WriteAll(int Fd, std::string_view Text) {
  while (!Text.empty()) {
    const ssize_t n = ::write(Fd, Text.data(), Text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    Text.remove_prefix(std::size_t(n));
  }
  return true;
}

}  // namespace

TCheckpoint::TCheckpoint(std::string Path, std::string Run, bool Keeps)
    : Path_(std::move(Path)), Run_(std::move(Run)), Keeps_(Keeps) {
  std::ifstream File(Path_, std::ios::binary);
  if (!File) {
    // Only a missing file means a new run; another failure throws, so that a file that exists is
    // not taken for absent and later replaced.
    if (errno == ENOENT) return;  // a new run
    throw TCheckpointError("cannot read checkpoint " + Path_ + ": " + ErrnoText());
  }
  std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
  if (File.bad()) throw TCheckpointError("cannot read checkpoint " + Path_ + ": " + ErrnoText());
  Parse(Text);
}

TCheckpoint::TCheckpoint(std::string Path, std::string Run, const std::string& Bytes, bool Keeps)
    : Path_(std::move(Path)), Run_(std::move(Run)), Keeps_(Keeps) {
  if (!Bytes.empty()) Parse(Bytes);
}

void TCheckpoint::Parse(const std::string& Text) {
  const TCheckpointError Damaged("checkpoint " + Path_ +
                                 " is truncated or altered; remove it to start the run anew");
  const std::size_t Sum = Text.rfind("checksum ");
  // The sizes are the word "checksum " (9), the hex digits (16) and the newline, so nothing may
  // follow them. Magic lacks that word, hence Sum is at least Magic.size() and the subtraction
  // below cannot wrap.
  if (!Text.starts_with(Magic) || Sum == std::string::npos || Text.size() != Sum + 9 + 16 + 1 ||
      Text.back() != '\n' || Text.compare(Sum + 9, 16, Hex(Checksum({Text.data(), Sum}))) != 0) {
    throw Damaged;
  }
  std::istringstream In(Text.substr(Magic.size(), Sum - Magic.size()));
  std::string Word, Run;
  // Dropping the one space lets getline take the run verbatim, inner spaces included; a run must
  // therefore be a single line.
  if (!(In >> Word) || Word != "run" || !In.ignore(1) || !std::getline(In, Run)) throw Damaged;
  if (Run != Run_) {
    throw TCheckpointError("checkpoint " + Path_ + " belongs to another run (" + Run +
                           "), not to this one (" + Run_ + ")");
  }
  int Finished = 0;
  std::size_t n = 0;
  if (!(In >> Word >> Finished) || Word != "finished" || !(In >> Word >> n) || Word != "values") {
    throw Damaged;
  }
  Values.resize(n);
  for (std::uint64_t& v : Values) {
    if (!(In >> v)) throw Damaged;
  }
  std::string Bits;
  // Four tasks share a digit, rounded up: 10 tasks take (10 + 3) / 4 = 3 digits. No tasks are
  // written as "-", since >> cannot read an empty word.
  if (!(In >> Word >> n) || Word != "done" || !(In >> Bits) ||
      (n == 0 ? Bits != "-" : Bits.size() != (n + 3) / 4)) {
    throw Damaged;
  }
  Done.assign(n, false);
  for (std::size_t t = 0; t < n; ++t) {
    const char c = Bits[t / 4];
    const int Digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (Digit < 0) throw Damaged;
    Done[t] = Digit >> (t % 4) & 1;
  }
  this->Finished = Finished != 0;
  Bytes_ = Text;
}

std::string TCheckpoint::Text() const {
  std::string t(Magic);
  t += "run " + Run_ + "\nfinished " + (Finished ? "1" : "0") + "\nvalues " +
       std::to_string(Values.size());
  for (const std::uint64_t v : Values) t += " " + std::to_string(v);
  t += "\ndone " + std::to_string(Done.size()) + " ";
  // The lowest bit is the earliest task: of 10 tasks with 0, 2 and 9 done, the digits are "502".
  for (std::size_t t4 = 0; t4 < Done.size(); t4 += 4) {
    int Digit = 0;
    for (std::size_t i = 0; i < 4 && t4 + i < Done.size(); ++i) Digit |= int(Done[t4 + i]) << i;
    t += "0123456789abcdef"[Digit];
  }
  if (Done.empty()) t += "-";
  t += "\n";
  return t + "checksum " + Hex(Checksum(t)) + "\n";
}

std::vector<bool>& TCheckpoint::Tasks(std::size_t n) {
  if (Done.empty()) {
    Done.assign(n, false);
  } else if (Done.size() != n) {
    throw TCheckpointError("checkpoint " + Path_ + " belongs to another run (" +
                           std::to_string(Done.size()) + " tasks, not " + std::to_string(n) + ")");
  }
  return Done;
}

void TCheckpoint::Save() {
  // Reset even if the write fails, so that SaveIfDue retries once per Interval and not at each
  // call.
  Saved_ = std::chrono::steady_clock::now();
  if (!Keeps_) return;
  const std::string Temporary = Path_ + ".new";
  const std::string Why = "cannot write checkpoint " + Path_ + ": ";
  const int Fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (Fd < 0) throw TCheckpointError(Why + ErrnoText());
  // Synced before the rename, so that Path_ never names contents still unwritten.
  if (!WriteAll(Fd, Text()) || ::fsync(Fd) != 0) {
    // Taken before close and unlink can overwrite errno.
    const std::string Reason = ErrnoText();
    ::close(Fd);
    ::unlink(Temporary.c_str());
    throw TCheckpointError(Why + Reason);
  }
  if (::close(Fd) != 0 || std::rename(Temporary.c_str(), Path_.c_str()) != 0) {
    const std::string Reason = ErrnoText();
    ::unlink(Temporary.c_str());
    throw TCheckpointError(Why + Reason);
  }
  // the rename itself made durable: the folder's entry
  const std::size_t Slash = Path_.rfind('/');
  // The slash is kept, so that "/run" gives "/" and not an empty name.
  const std::string Folder = Slash == std::string::npos ? "." : Path_.substr(0, Slash + 1);
  if (const int Dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); Dir >= 0) {
    ::fsync(Dir);
    ::close(Dir);
  }
}

void TCheckpoint::SaveIfDue() {
  if (Due()) SaveQuietly();
}

void TCheckpoint::SaveQuietly() {
  try {
    Save();
  } catch (const TCheckpointError& e) {
    // A later successful save does not clear the first reason.
    if (Error_.empty()) Error_ = e.what();
  }
}

}  // namespace tarnwick
