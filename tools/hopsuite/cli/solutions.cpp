// --solution and --time-limit, shared by run and audit.
#include "hopsuite/cli/solutions.hpp"

#include <algorithm>
#include <string_view>

#include "hopsuite/cli/options.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"

namespace hopsuite::cli {

void add_solution_options(CLI::App* cmd, SolutionCli& c) {
  CLI::Option_group* g = cmd->add_option_group("Solutions", "the setter's own programs and the time limit");
  g->add_option("--solution", c.solutions,
                "a solution of yours: an executable, a source in C, C++, Python 3, Java or Kotlin (by its ending; "
                "compiled once, cached) or a folder (its sources, or its build and run scripts), with what it "
                "should get: PATH=accepted (the default), rejected, wrong_answer, time_limit_exceeded, "
                "run_time_error, brute_force or a Polygon tag; repeatable")
      ->take_all();
  g->add_option("--time-limit", c.time_limit,
                "the time limit in CPU seconds (default: the package's; none: no TLE by CPU time)")
      ->transform(positive_seconds());
  g->add_option("--ac-to-time-limit", c.ac_to_time_limit,
                "the slowest accepted run times this must fit the limit (default: the package's, or 2)")
      ->transform(positive_seconds());
  g->add_option("--time-limit-to-tle", c.time_limit_to_tle,
                "a time_limit_exceeded solution must exceed the limit times this (default: the package's, or 1.5)")
      ->transform(positive_seconds());
  g->add_option("--sandbox", c.sandbox,
                "how the setter's programs are walled off: auto (in a bubblewrap sandbox where one can be built), "
                "require (no run without one) or off")
      ->check(CLI::IsMember({"auto", "require", "off"}));
  g->add_option("--time-resolution", c.time_resolution,
                "the suggested limit is rounded up to this many seconds (default: the package's, or 1)")
      ->transform(positive_seconds());
}

namespace {

// The package's memory limit holds for solutions unless --memory was given.
// With a time limit, a solution's wall time follows it (a sleeper is TLE
// whatever the machine's load), and its CPU time is cut where the verdict
// can no longer change.
Limits limits_of_solutions(const SolutionCli& c, const package::Package& folder, const Limits& limits,
                           const audit::TimeRules& t) {
  Limits l = limits;
  if (t.seconds) {
    // Past this it is TLE and clearly slow, whatever it would still use.
    l.cpu_seconds = *t.seconds * t.time_limit_to_tle;
    l.seconds = std::min(limits.seconds, *t.seconds * t.time_limit_to_tle * 2 + 1);
  }
  const std::optional<std::int64_t>& bytes = folder.memory_limit_bytes;
  if (bytes && !(c.memory_option && c.memory_option->count() > 0)) {
    constexpr std::int64_t kMiB = std::int64_t{1} << 20;
    l.memory_mib = std::max<std::int64_t>(1, (*bytes + kMiB - 1) / kMiB);
  }
  return l;
}

}  // namespace

solutions::SandboxMode sandbox_mode_named(const std::string& name) {
  if (name == "require") return solutions::SandboxMode::require;
  if (name == "off") return solutions::SandboxMode::off;
  return solutions::SandboxMode::auto_;
}

Limits apply_solutions(const SolutionCli& c, const package::Package& folder, audit::Options& o) {
  const package::Package& p = folder;
  audit::TimeRules& t = o.time;
  if (c.time_limit > 0) {
    t.seconds = c.time_limit;
    t.from = audit::TimeFrom::option;
  } else if (p.time_limit_seconds) {
    t.seconds = *p.time_limit_seconds;
    t.from = folder.layout == package::Layout::polygon ? audit::TimeFrom::problem_xml : audit::TimeFrom::problem_yaml;
  }
  const auto pick = [](double given, const std::optional<double>& package, double fallback) {
    return given > 0 ? given : package ? *package : fallback;
  };
  // A legacy package: time_multiplier (5) and time_safety_margin (2), whole seconds.
  t.legacy = folder.layout == package::Layout::package && p.version == package::FormatVersion::legacy;
  if (t.legacy) {
    const package::TimingRules& d = package::kLegacyTiming;
    t.ac_to_time_limit = pick(c.ac_to_time_limit, p.time_multiplier, d.ac_to_time_limit);
    t.time_limit_to_tle = pick(c.time_limit_to_tle, p.time_safety_margin, d.time_limit_to_tle);
    t.resolution = pick(c.time_resolution, std::nullopt, d.resolution);
  } else {
    const package::TimingRules& d = package::kCurrentTiming;
    t.ac_to_time_limit = pick(c.ac_to_time_limit, p.ac_to_time_limit, d.ac_to_time_limit);
    t.time_limit_to_tle = pick(c.time_limit_to_tle, p.time_limit_to_tle, d.time_limit_to_tle);
    t.resolution = pick(c.time_resolution, p.time_resolution, d.resolution);
  }
  // A package that gives no limit has it inferred from its submissions' runs
  // (run meanwhile with no CPU stop, under --timeout).
  t.infer = !t.seconds && folder.layout == package::Layout::package;

  const Limits limits = limits_of_solutions(c, folder, o.limits, t);
  if (limits.memory_mib != o.limits.memory_mib) t.solution_memory_mib = limits.memory_mib;
  const solutions::Isolation& isolation = solutions::isolate(sandbox_mode_named(c.sandbox));

  std::vector<solutions::SolutionArg> wanted;
  for (const std::string& arg : c.solutions) wanted.push_back(solutions::parse_solution_arg(arg));
  for (const package::Submission& s : p.submissions) {
    if (s.supported) wanted.push_back({folder.path + "/" + s.path, s.expected, s.language, s.entrypoint});
  }
  if (wanted.empty()) return limits;
  t.isolation = isolation.text;
  t.solution_wall_seconds = limits.seconds;
  t.solution_cpu_seconds = limits.cpu_seconds;
  const std::string cache = solutions::default_cache_dir();
  const std::size_t from_package = c.solutions.size();
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (i < from_package) {
      o.solutions.push_back(solutions::prepare(wanted[i], cache));
      continue;
    }
    // A package's submission is named by its path in the package; one that
    // cannot be made runnable is listed as not run and the rest go on.
    const std::string name = wanted[i].path.substr(folder.path.size() + 1);
    try {
      solutions::Solution s = solutions::prepare(wanted[i], cache);
      s.name = name;
      o.solutions.push_back(std::move(s));
    } catch (const Trouble& why) {
      o.unprepared.push_back({name, wanted[i].expected, false, one_line(why.what())});
    }
  }
  return limits;
}

}  // namespace hopsuite::cli
