// Control groups of one run each, under the cgroup v1 hierarchies.
#include "process/cgroup.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hop::process {

namespace {

// Gives one run its own directory in each of the memory, pids and cpuacct hierarchies, and reads
// its usage back from the files there. The parent folders are prepared once per process and shared
// through a static; without all three, no group is made. RunGroup::make creates the directories
// and sets the limits, and the destructor removes them. The readings come from files inside those
// directories, so they must be taken while the RunGroup is alive.
constexpr long kCgroupMagic = 0x27e0eb;  // a cgroup v1 hierarchy

bool is_v1_hierarchy(const std::string& dir) {
  struct statfs fs {};
  return statfs(dir.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == kCgroupMagic;
}

bool write_text(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

std::string read_text(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  char buf[4096];
  std::string text;
  for (ssize_t got; (got = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(got));
  close(fd);
  return text;
}

// An unreadable or empty file gives 0, since strtod finds no number in an empty string.
double number_in(const std::string& path) { return std::strtod(read_text(path).c_str(), nullptr); }

// How often the kernel has killed in the group for memory.
long memory_kills(const std::string& memory) {
  const std::string control = read_text(memory + "/memory.oom_control");
  const std::size_t at = control.find("oom_kill ");
  return at == std::string::npos ? 0 : std::strtol(control.c_str() + at + 9, nullptr, 10);
}

// The groups of runs whose hopsuite was stopped before it could remove
// them ("run-PID-N" of a process that is gone); an empty group is all that
// is left of them.
void remove_stale(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    long pid = 0;
    // The pattern must match the names RunGroup::make builds: "run-812-3" yields pid 812, while
    // other entries, such as the group's own control files, are skipped.
    if (std::sscanf(e->d_name, "run-%ld-", &pid) != 1 || pid <= 0) continue;
    // Signal 0 only tests for existence. Any failure except ESRCH, such as EPERM, means that the
    // process may still exist, so its group stays.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    rmdir((dir + "/" + e->d_name).c_str());
  }
  closedir(d);
}

// Our folder in each hierarchy: made once, left for the next runs.
std::string parent_in(const char* hierarchy) {
  const std::string root = std::string("/sys/fs/cgroup/") + hierarchy;
  if (!is_v1_hierarchy(root)) return std::string();
  const std::string dir = root + "/hopsuite";
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return std::string();
  remove_stale(dir);
  return dir;
}

struct Parents {
  std::string memory, pids, cpu;
  bool usable() const { return !memory.empty() && !pids.empty() && !cpu.empty(); }
};

const Parents& parents() {
  static const Parents found = [] {
    Parents p{parent_in("memory"), parent_in("pids"), parent_in("cpuacct")};
    // All or nothing: if one hierarchy is unusable, the names of the others are dropped too.
    return p.usable() ? p : Parents{};
  }();
  return found;
}

std::atomic<unsigned long> made{0};

}  // namespace

std::unique_ptr<RunGroup> RunGroup::make(std::int64_t memory_mib, int max_processes) {
  const Parents& p = parents();
  if (!p.usable()) return nullptr;
  // The pid keeps concurrent processes apart and the counter keeps runs within one process apart,
  // across threads too.
  const std::string name = "/run-" + std::to_string(getpid()) + "-" + std::to_string(made.fetch_add(1));
  std::unique_ptr<RunGroup> g(new RunGroup);
  for (auto [parent, dir] : {std::pair{&p.memory, &g->memory_}, std::pair{&p.pids, &g->pids_}, std::pair{&p.cpu, &g->cpu_}}) {
    // A member is set only after its mkdir succeeds, so the destructor removes just the
    // directories that were made.
    if (mkdir((*parent + name).c_str(), 0755) != 0) return nullptr;  // what was made goes with g
    *dir = *parent + name;
    g->procs_.push_back(*dir + "/cgroup.procs");
  }
  // A memory limit of 0 or less writes none. The shift turns MiB into bytes: 256 becomes
  // 268435456.
  const bool limited =
      (memory_mib <= 0 || write_text(g->memory_ + "/memory.limit_in_bytes", std::to_string(memory_mib << 20))) &&
      write_text(g->pids_ + "/pids.max", std::to_string(max_processes));
  return limited ? std::move(g) : nullptr;
}

RunGroup::~RunGroup() {
  // Its last processes may still be on their way out after the kill.
  for (const std::string* dir : {&memory_, &pids_, &cpu_}) {
    if (dir->empty()) continue;
    // Only EBUSY is worth retrying; 200 waits of 5 ms bound the delay to about one second for each
    // directory.
    for (int tries = 0; rmdir(dir->c_str()) != 0 && errno == EBUSY && tries < 200; ++tries) {
      timespec ms{0, 5000000};
      nanosleep(&ms, nullptr);
    }
  }
}

// The kernel counts in nanoseconds: 2500000000 gives 2.5.
double RunGroup::cpu_seconds() const { return number_in(cpu_ + "/cpuacct.usage") * 1e-9; }

double RunGroup::peak_mib() const { return number_in(memory_ + "/memory.max_usage_in_bytes") / (1024.0 * 1024.0); }

bool RunGroup::restart(std::int64_t memory_mib) {
  memory_kills_ = memory_kills(memory_);
  // -1: no limit, as a new group has.
  const std::string limit = memory_mib > 0 ? std::to_string(memory_mib << 20) : std::string("-1");
  return write_text(memory_ + "/memory.limit_in_bytes", limit) && write_text(memory_ + "/memory.max_usage_in_bytes", "0") &&
         write_text(cpu_ + "/cpuacct.usage", "0");
}

bool RunGroup::out_of_memory() const { return memory_kills(memory_) > memory_kills_; }

std::string accounting_text() {
  return parents().usable() ? "a cgroup of its own for each run holds its whole tree to the memory limit and to "
                              "a number of processes, and counts its CPU time"
                            : "memory and CPU time of each run's whole process tree sampled by hop-launch";
}

}  // namespace hop::process
