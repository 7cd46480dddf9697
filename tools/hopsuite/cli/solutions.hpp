// The setter's solutions and the time limit on the command line of run and
// audit: --solution PATH[=EXPECTED], --time-limit and the margin rules.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "hopsuite/audit/schedule.hpp"

namespace hopsuite::cli {

struct SolutionCli {
  std::vector<std::string> solutions;  // PATH[=EXPECTED], as given
  double time_limit = 0;               // 0: the package's, or none
  double ac_to_time_limit = 0, time_limit_to_tle = 0, time_resolution = 0;  // 0: the package's, or the defaults
  const CLI::Option* memory_option = nullptr;  // --memory, to tell whether it was given
  std::string sandbox = "auto";                // auto, require or off
};

solutions::SandboxMode sandbox_mode_named(const std::string& name);

void add_solution_options(CLI::App* cmd, SolutionCli& c);

// Prepares every solution named and the package's own submissions (C++
// compiled once into the cache, Python copied there), and sets the time
// limit with its margins: the options first, then the package's, then the
// defaults. Gives the limits the solutions run under: the package's memory
// limit unless --memory was given, else the fifteen programs' own; a wall
// time that follows the time limit (never above --timeout) and a CPU time
// past which the verdict cannot change. Throws Trouble for a solution that
// cannot be prepared, and under --sandbox require without a sandbox.
Limits apply_solutions(const SolutionCli& c, const package::Package& folder, audit::Options& o);

}  // namespace hopsuite::cli
