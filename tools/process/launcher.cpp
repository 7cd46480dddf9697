// Finding hop-launch, putting it on the child's command line and reading
// back what it reports.
#include "process/launcher.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "process/cgroup.hpp"
#include "process/launch_protocol.hpp"
#include "process/supervise.hpp"

namespace hop::process {

namespace {

// Where hop-launch is bound inside a sandbox.
const std::string kLauncherInside = std::string(kSandboxFiles) + "/.launch";

}  // namespace

// The launcher, found once: libexec/hopsuite/hop-launch beside the bin/
// folder of the running executable (the build tree has the same layout).
const std::string& launcher() {
  static const std::string path = [] {
    char self[4096];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t got = readlink("/proc/self/exe", self, sizeof self - 1);
    if (got <= 0) return std::string();
    std::string dir(self, static_cast<std::size_t>(got));
    // Keeps the slash: "/opt/bin/hopsuite" becomes "/opt/bin/", ready for the relative path to be
    // appended.
    dir.erase(dir.rfind('/') + 1);
    std::string candidate = dir + HOP_LAUNCHER_FROM_BIN;
    // An empty result is kept for the life of the process too, so a launcher installed later is
    // not noticed.
    return access(candidate.c_str(), X_OK) == 0 ? candidate : std::string();
  }();
  return path;
}

const std::string& launcher_path() { return launcher(); }

// The words come outermost first. With both a group and a sandbox: launcher, a --join pair for
// each procs file, --exec, bubblewrap's command, the launcher inside. Joining has to come before
// bubblewrap starts, so that the walls and all within them are counted in the group.
std::vector<std::string> launch_prefix(const std::optional<Sandbox>& sandbox, const RunGroup* group, bool reporting) {
  std::vector<std::string> walls;
  if (group) {
    walls.push_back(launcher());
    for (const std::string& procs : group->procs()) walls.insert(walls.end(), {launch::kJoin, procs});
    walls.push_back(launch::kExec);
  }
  if (sandbox) {
    const std::vector<std::string> bwrap = sandbox_command(*sandbox, launcher(), kLauncherInside);
    walls.insert(walls.end(), bwrap.begin(), bwrap.end());
    walls.push_back(kLauncherInside);
  } else if (reporting) {
    walls.push_back(launcher());
  }
  return walls;
}

Report read_report(int fd) {
  char buf[128];
  std::size_t at = 0;
  // A pipe may hand over the line in pieces, so this reads on until the writing ends are closed or
  // 127 bytes are in, leaving room for the zero.
  while (at + 1 < sizeof buf) {
    const ssize_t got = read(fd, buf + at, sizeof buf - 1 - at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    at += static_cast<std::size_t>(got);
  }
  buf[at] = '\0';
  return parse_report(buf);
}

Report parse_report(const char* buf) {
  Report report;
  int value = 0;
  long peak_kb = 0;
  long long cpu_us = 0;
  if (std::sscanf(buf, launch::kNotStarted, &value) == 1) {
    report.kind = Report::not_started;
    // Two fields are enough: without a CPU figure the time stays 0. Text that fits neither format,
    // an empty one included, returns the Report as it was default-made.
    report.value = value;
  } else if (std::sscanf(buf, launch::kEnded, &value, &peak_kb, &cpu_us) >= 2) {
    report.kind = Report::ended;
    report.value = value;
    // 2048 KiB gives 2.0 here, and 1500000 microseconds below give 1.5 s.
    report.peak_mib = static_cast<double>(peak_kb) / 1024.0;
    report.cpu_seconds = static_cast<double>(cpu_us) * 1e-6;
  }
  return report;
}

}  // namespace hop::process
