// A control group of its own for one sandboxed run, where the machine lets
// us make one (the cgroup v1 memory, pids and cpuacct hierarchies, writable
// as root): the kernel holds the whole tree of the run to its memory limit
// and to a number of processes (a fork bomb stops there), and counts the
// CPU time of all of it, orphans included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hop::process {

class RunGroup {
 public:
  // A new group with these limits; null when none can be made here.
  static std::unique_ptr<RunGroup> make(std::int64_t memory_mib, int max_processes);
  ~RunGroup();  // removes the group once its processes are gone
  RunGroup(const RunGroup&) = delete;
  RunGroup& operator=(const RunGroup&) = delete;

  // The cgroup.procs files a process writes "0" into to join the group.
  const std::vector<std::string>& procs() const { return procs_; }
  // Ready for another run in a kept sandbox: this memory limit, the peak,
  // the CPU time and the memory kills counted from now. False: it cannot be.
  bool restart(std::int64_t memory_mib);

  double cpu_seconds() const;  // of every process that was in it
  double peak_mib() const;     // the most it held at once
  bool out_of_memory() const;  // the kernel killed in it for memory (since restart)

 private:
  RunGroup() = default;
  std::string memory_, pids_, cpu_;
  std::vector<std::string> procs_;
  long memory_kills_ = 0;  // before the restart
};

// How runs are counted: "a cgroup of its own for each run (...)" or the
// launcher's sampling, for a report's header.
std::string accounting_text();

}  // namespace hop::process
