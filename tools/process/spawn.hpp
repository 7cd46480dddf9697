// Starting a child the way the runner does (in a group of its own, through
// hop-launch and the walls when asked) and reaping it: shared by the runner
// (supervise.cpp) and the kept sandboxes (cell.cpp).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>

#include "process/supervise.hpp"

namespace hop::process {

class RunGroup;

double now();  // monotonic seconds

// Processes (threads included) a sandboxed run may have at once, where a
// control group holds it: a fork bomb stops there.
inline constexpr int kMostRunProcesses = 1024;

// Milliseconds for poll(), rounded up.
int poll_ms(double seconds);

// The child's standard streams, and hop-launch's pipe (-1: started directly).
struct Streams {
  int in = -1;
  int out = -1;  // -1 with no `out_path`: closed
  const std::string* out_path = nullptr;
  int err = -1;
  int report = -1;
  const RunGroup* group = nullptr;  // joined before the walls go up
};

// Starts `path` with the job's arguments, behind the job's walls; `path`
// is the job's, made absolute when the child works elsewhere. 0 or the errno.
int spawn(const Job& job, const std::string& path, const Streams& s, pid_t& pid);

// Reaps the child (already sent SIGKILL, or ended), waiting a bounded time;
// a child stuck in the kernel is left to a detached thread to reap.
bool reap(pid_t pid, int pidfd, int& status, rusage& usage);

}  // namespace hop::process
