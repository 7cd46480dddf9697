// The runner's side of its talk with hop-launch (launch.cpp): where the
// launcher is, the words that come before the program on the command line,
// and the line the launcher writes back on its pipe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "process/sandbox.hpp"

namespace hop::process {

class RunGroup;

// The launcher, found once (empty when it is missing).
const std::string& launcher();

// What comes before the program's path: the launcher joining `group`, the
// walls of `sandbox` with the launcher inside them, or, `reporting` without
// walls, the launcher alone; nothing when the program is started directly.
std::vector<std::string> launch_prefix(const std::optional<Sandbox>& sandbox, const RunGroup* group, bool reporting);

// What hop-launch wrote on its pipe, read once it has ended.
struct Report {
  enum { none, not_started, ended } kind = none;
  int value = 0;        // errno, or the wait status
  double peak_mib = 0;  // the program's own peak
  double cpu_seconds = 0;
};

Report read_report(int fd);
// One line of it, as a kept sandbox sends it (cell.hpp).
Report parse_report(const char* line);

}  // namespace hop::process
