// Running every program on every test: the jobs, the worker threads, the
// input buffers and the validation of each input. Reports progress through
// a callback and prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "hopsuite/audit/model.hpp"
#include "hopsuite/audit/run_store.hpp"
#include "hopsuite/core/io.hpp"

namespace hopsuite::audit {

// How far a run of the engine has come; handed to Options::on_progress.
struct Progress {
  std::size_t jobs_done = 0, jobs = 0;
  std::size_t tests_done = 0, tests = 0;
};

struct Options {
  Compare compare = Compare::tokens;
  bool limits_kill = false;  // a variant's limits and crashes count as kills
  Limits limits;
  unsigned jobs = 1;
  std::uint64_t max_input_bytes = kDefaultMaxInputBytes;  // of each input and answer file
  input::Bounds bounds;
  ReferenceLimits reference_limits;
  // Called from the worker threads after every job; must be thread-safe.
  std::function<void(const Progress&)> on_progress;
  // The setter's solutions, run on every test beside the fifteen.
  std::vector<solutions::Solution> solutions{};
  // The time limit (CPU seconds; none: no TLE by CPU time) and its margins.
  TimeRules time{};
  // A package's submissions that could not be made runnable, with the reason.
  std::vector<package::Submission> unprepared{};
  // Runs whose CPU time is within a factor two of the limit are run again
  // alone this many times, and the median counts (0: never).
  unsigned retime_runs = 3;
  // Inputs up to this size keep their problem in the report (the page draws them).
  std::int32_t keep_problem_max_n = 0;
  std::size_t keep_problem_max_m = 0;
  // Runs of the fifteen made by an earlier audit are taken from here rather
  // than made again (none: every run is made and none kept).
  const RunStore* store = nullptr;
  bool fresh = false;            // take nothing from the store, but keep the new runs
  bool reuse_solutions = false;  // the setter's solutions too, keyed by their executable
  // Called with every run made, before the report is judged: the package's
  // checker judges the setter's answers here.
  std::function<void(Report&)> before_judging{};
};

// One input as a run gets it: its bytes, and the file they were read from
// when there is one (an executable then reads that file itself).
struct Input {
  std::string_view bytes;
  std::string path;  // empty: the bytes only
};

// Runs one program on one input (the executables, or the entry functions in
// tests). One that reads files is handed the path alone when it has one.
struct Runner {
  std::function<Outcome(const Program&, const Input&)> run;
  bool reads_files = false;
  // A setter's solution: always a supervised process.
  std::function<Outcome(const solutions::Solution&, const Input&)> run_solution;
  // Where the executables of the fifteen are (empty: in memory, nothing is
  // stored) and the limits of both kinds of run, which a stored run is keyed by.
  std::string bin{};
  Limits limits{}, solution_limits{};
  Outcome operator()(const Program& p, const Input& input) const { return run(p, input); }
};
Runner executables(const std::string& bin, const Limits& limits);
// The same, with the setter's solutions under limits of their own (a package's memory limit).
Runner executables(const std::string& bin, const Limits& limits, const Limits& solution_limits);
Runner in_memory();

// Validates, runs every program on every test in parallel and judges. The
// report refers to the package it was given; the second form shares a copy.
Report run_audit(std::shared_ptr<const package::Package> folder, const Options& options, const Runner& runner);
Report run_audit(const package::Package& folder, const Options& options, const Runner& runner);

// Validation of one input as check does, with the bounds; fills n, m, k,
// problems and unit_weights, and the problem when it is at most
// `keep_max_n` vertices and `keep_max_m` edges.
void validate(TestRecord& t, std::string_view input, const input::Bounds& bounds, std::int32_t keep_max_n = 0,
              std::size_t keep_max_m = 0);

}  // namespace hopsuite::audit
