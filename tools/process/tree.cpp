// Sampling a tree of processes from /proc: its members through each one's
// children, and their memory and CPU time from their status and stat files.
#include "process/tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "process/fd.hpp"

namespace hop::process {

namespace {

// The whole of a small /proc file; false when the process is gone.
bool read_small(const char* path, char* buf, std::size_t size) {
  Fd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd.open()) return false;
  std::size_t at = 0;
  while (at + 1 < size) {
    const ssize_t got = read(fd.get(), buf + at, size - 1 - at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    at += static_cast<std::size_t>(got);
  }
  buf[at] = '\0';
  return at > 0;
}

long status_field(const char* status, const char* name) {
  const char* at = std::strstr(status, name);
  return at ? std::strtol(at + std::strlen(name), nullptr, 10) : 0;
}

void add_children(const char* path, std::vector<pid_t>& into) {
  char buf[4096];
  if (!read_small(path, buf, sizeof buf)) return;
  for (char* p = buf;;) {
    char* end = nullptr;
    const long child = std::strtol(p, &end, 10);
    if (end == p) break;
    if (child > 0) into.push_back(static_cast<pid_t>(child));
    p = end;
  }
}

// Visits `root`'s tree of processes: `visit(pid)` reads one and gives its
// number of threads, or -1 when it is gone.
template <class Visit>
void walk_tree(pid_t root, Visit visit) {
  constexpr std::size_t kMostProcesses = 4096;  // a fork bomb does not stall the sampling
  std::vector<pid_t> todo{root};
  char path[64];
  for (std::size_t seen = 0; !todo.empty() && seen < kMostProcesses; ++seen) {
    const pid_t pid = todo.back();
    todo.pop_back();
    const long threads = visit(pid);
    if (threads < 0) continue;
    if (threads <= 1) {
      std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(pid), static_cast<int>(pid));
      add_children(path, todo);
      continue;
    }
    // Children are listed by the thread that started them.
    std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
    DIR* tasks = opendir(path);
    if (!tasks) continue;
    while (const dirent* task = readdir(tasks)) {
      if (task->d_name[0] < '0' || task->d_name[0] > '9') continue;
      const long tid = std::strtol(task->d_name, nullptr, 10);
      char children[64];
      std::snprintf(children, sizeof children, "/proc/%d/task/%ld/children", static_cast<int>(pid), tid);
      add_children(children, todo);
    }
    closedir(tasks);
  }
}

}  // namespace

double tree_mib(pid_t root, bool count_root) {
  long sum_kb = 0, top_kb = 0;
  walk_tree(root, [&](pid_t pid) -> long {
    if (pid == root && !count_root) return 1;
    char path[64];
    char status[8192];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    if (!read_small(path, status, sizeof status)) return -1;
    sum_kb += status_field(status, "\nVmRSS:");
    top_kb = std::max(top_kb, status_field(status, "\nVmHWM:"));
    return status_field(status, "\nThreads:");
  });
  return static_cast<double>(std::max(sum_kb, top_kb)) / 1024.0;
}

double tree_cpu_seconds(pid_t root) {
  long long ticks = 0;
  walk_tree(root, [&](pid_t pid) -> long {
    char path[64];
    char stat[1024];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    if (!read_small(path, stat, sizeof stat)) return -1;
    // After the name in parentheses (which may hold anything) and eleven
    // fields from the state on: utime, stime, cutime, cstime; two later,
    // the number of threads.
    const char* name_end = std::strrchr(stat, ')');
    unsigned long long user = 0, system = 0;
    long long children_user = 0, children_system = 0;
    long threads = 0;
    if (!name_end || std::sscanf(name_end + 1, "%*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu %lld %lld %*s %*s %ld",
                                 &user, &system, &children_user, &children_system, &threads) != 5) {
      return -1;
    }
    ticks += static_cast<long long>(user + system) + children_user + children_system;
    return threads;
  });
  const long per_second = sysconf(_SC_CLK_TCK);
  return per_second > 0 ? static_cast<double>(ticks) / static_cast<double>(per_second) : 0;
}

bool shares_my_memory(pid_t pid) {
#ifdef SYS_kcmp
  return syscall(SYS_kcmp, getpid(), pid, KCMP_VM, 0, 0) == 0;
#else
  (void)pid;
  return false;
#endif
}

double own_peak_mib() {
  char status[8192];
  if (!read_small("/proc/self/status", status, sizeof status)) return 0;
  return static_cast<double>(status_field(status, "\nVmHWM:")) / 1024.0;
}

}  // namespace hop::process
