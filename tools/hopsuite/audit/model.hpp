// The audit's report: facts only. The judge fills it from the recorded
// outcomes; every renderer (render/) turns it into words, and nothing here
// prints or holds a sentence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/core/outcome.hpp"
#include "hopsuite/core/suite.hpp"
#include "hopsuite/input/bound_args.hpp"
#include "hopsuite/input/reach.hpp"
#include "hopsuite/input/problem.hpp"
#include "hopsuite/input/validate.hpp"
#include "hopsuite/package/package.hpp"
#include "hopsuite/package/write.hpp"
#include "hopsuite/solutions/solution.hpp"

namespace hopsuite::audit {

// What the mode means, in one place.
struct Rules {
  bool answer_files;         // every test needs a right answer file
  bool invalid_input_fails;  // an input outside the data model fails the audit
  bool survivor_fails;       // a separable variant no test kills fails it
};
constexpr Rules rules_of(package::Mode mode) {
  // One input rarely kills every variant: for run, survivors are information.
  return mode == package::Mode::folder ? Rules{true, true, true} : Rules{false, false, false};
}

// none: no answer file is asked for (listed inputs). untidy: the right
// answer, but not as the reference writes it (the decimal answer and one
// line end): a warning, an error under --strict.
enum class AnswerStatus { right, untidy, wrong, missing, unchecked, none };

// What one program's outcome on one test means (one cell of the kill matrix).
// A variant's failure counts as a kill only when it is a wrong answer or the
// program's own failure (unless limits count too); hitting a limit or
// crashing otherwise shows as limits or crash.
enum class Cell { reference, agrees, disagrees, not_held, limits, kills, same, inseparable, invalid, crash };

// The class of a run that did not give the reference's answer.
enum class Fault {
  none,
  wrong_answer,  // answered, but not what the reference implies
  own_failure,   // the program's own error exit
  time_limit,
  memory_limit,  // over the limit, or its allocation failed
  output_limit,  // more output than the cap
  crash,         // ended by a signal
};

// Why a reference solver is not held to a test.
enum class Exemption {
  none,
  too_large,           // not started: n above the method's limit
  no_relation,         // the table relates it to no reference answer
  condition_unmet,     // the input does not meet its relation's condition
  no_reference_answer  // hopheap gave none
};

// How an answer stands against the reference answer, whatever the
// comparison in force (what an exact and a token check each see).
enum class Against { none, same, differs, same_value_no_line_end, same_value_other_whitespace };

// A judge's verdict on one run. none: the run says nothing (not run, not
// held to the test, an invalid input, no answer to compare with).
// judge_error: the run was lost on our side; no expectation permits it.
enum class Judged { none, accepted, wrong_answer, run_time_error, time_limit, memory_limit, output_limit, judge_error };

// What the package's checker said of a setter's solution's answer.
struct CheckerSaid {
  Judged judged = Judged::none;  // accepted, wrong_answer (also a presentation error) or judge_error
  std::string message;           // its judgemessage.txt, or its last line of standard error
};

struct Run {
  Outcome outcome;
  bool started = true;  // false: not started, its method cannot finish at this n
  Cell cell = Cell::invalid;
  Exemption exemption = Exemption::none;
  Against against = Against::none;  // variants with a reference answer
  Fault fault = Fault::none;        // held references and variants with a reference answer
  Judged judged = Judged::none;
  bool retimed = false;  // its CPU time is the median of runs made again alone
  bool reused = false;   // taken from the store of an earlier audit: its times and memory are that run's
  std::optional<CheckerSaid> checker{};  // a setter's solution's answer, judged by the package's checker
};

struct TestRecord {
  package::TestFiles files;
  std::optional<std::int32_t> n, m, k;
  std::optional<std::int32_t> min_weight, max_weight;  // of its edges, when they parsed
  std::vector<input::Violation> problems;  // why the input is outside the data model (the first few)
  std::size_t more_problems = 0;    // beyond those kept
  bool unit_weights = false;
  std::optional<input::Problem> problem;           // kept for small inputs only (the page draws them)
  std::optional<std::string> answer_bytes;  // the answer file; none when missing
  std::uint64_t input_size = 0, input_hash = 0;  // to find identical inputs
  std::vector<Run> runs;                    // one per program, table order
  std::vector<Run> solution_runs;           // one per setter's solution, as Report::solutions
  AnswerStatus answer_status = AnswerStatus::unchecked;

  bool valid() const { return problems.empty() && more_problems == 0; }
  const Outcome* reference() const;  // hopheap's answer, when it gave one
  InputFacts facts() const;
};

enum class Verdict { agrees, disagrees, limits, killed, survives, inseparable };

// How far an agreeing reference solver was held.
enum class Held { reference, every_test, some_tests, no_test, no_valid_test };

struct ProgramVerdict {
  std::string_view name;
  Role role = Role::variant;
  Verdict verdict = Verdict::agrees;
  Held held = Held::every_test;    // agrees only
  std::vector<std::string> tests;  // the tests the verdict names: killers, disagreements, ...
  double max_seconds = 0;
  double max_peak_mib = 0;
};

// One group of a package: its tests, its bounds and what it kills.
struct GroupReport {
  package::Group group;
  input::Bounds bounds;                        // in force for its tests
  std::vector<std::size_t> tests;       // indices into Report::tests
  std::vector<std::string_view> kills;  // variants some test of the group kills, table order
  std::vector<input::BoundReach> reached;      // which of its bounds its valid tests reach
};

// A setter's solution, what is expected of it and whether it got it.
struct SolutionVerdict {
  std::string name;  // its path as given, or in the package
  solutions::Expectation expected = *solutions::expectation_named("accepted");
  bool met = true;
  std::string shown_by;        // the first test that shows a miss; empty when no test does
  Judged seen = Judged::none;  // its verdict on that test
  // The rule it broke: a permitted set (shown_by) or a required set no test
  // gave; none for a judge error, which nothing permits.
  std::optional<solutions::ExpectationRule> broken{};
  bool broke_required = false;
  std::vector<std::string> needed_by;  // the tests that gave a verdict some rule requires, in order
  solutions::Verdicts needed_seen{};   // the required verdicts they gave
  double max_cpu_seconds = 0;
  double max_peak_mib = 0;
};

// What set the time limit: an option, the package, or the submissions'
// runs (2025-09: the slowest lower-bounding run x ac_to_time_limit, up to a
// multiple of the resolution; legacy: the slowest accepted run x
// time_multiplier, up to whole seconds).
enum class TimeFrom { none, option, problem_yaml, problem_xml, inferred, legacy_multiplier };

// The time limit and the margin rules around it, as the audit is asked. In
// legacy packages ac_to_time_limit is time_multiplier and time_limit_to_tle
// time_safety_margin.
struct TimeRules {
  std::optional<double> seconds;  // none: no TLE by CPU time
  TimeFrom from = TimeFrom::none;
  bool legacy = false;  // the legacy rules: lower bounds from accepted solutions only
  bool infer = false;   // no limit given: the judge infers it from the submissions' runs
  double ac_to_time_limit = package::kCurrentTiming.ac_to_time_limit;
  double time_limit_to_tle = package::kCurrentTiming.time_limit_to_tle;
  double resolution = package::kCurrentTiming.resolution;
  std::int64_t solution_memory_mib = 0;  // the package's memory limit for solutions; 0: the runs' own
  // With solutions: a run of one stops at this wall time, and past this
  // CPU time (0: none), where its verdict can no longer change; and how
  // setters' programs were walled off and measured.
  double solution_wall_seconds = 0, solution_cpu_seconds = 0;
  std::string isolation;
};

// The rules, and what the judge found of the time limit (an inferred limit
// replaces seconds and from).
struct TimeLimit : TimeRules {
  bool stand_ins = false;          // no accepted solution: hopheap and hopsweep stand in
  std::string slowest, slowest_test;  // the slowest accepted run
  double slowest_seconds = 0;
  std::optional<double> suggested;    // slowest * ac_to_time_limit, rounded up to the resolution
  bool margin_ok = true;              // slowest * ac_to_time_limit <= seconds
  std::vector<std::string> not_clearly_slow;  // upper-bounding solutions never over seconds * time_limit_to_tle
  std::vector<std::string> sensitive;         // a verdict that differs between seconds and seconds * time_limit_to_tle
  std::size_t retimed = 0;                    // runs timed again alone
};


// Where a package's own program fails: a validator that accepts an input
// hopsuite's own validator proves invalid (a probe made near a group's
// tests, a test, a data/invalid_input case; counted when every validator
// accepts it) or rejects a valid one; a checker that accepts a wrong output
// or rejects a right one; a program that fails on its own.
enum class HoleKind {
  accepts_invalid_probe,
  rejects_valid_probe,
  accepts_invalid_test,
  rejects_valid_test,
  accepts_invalid_case,
  accepts_wrong_output,
  rejects_right_output,
  fails,  // a crash, a limit, an exit status outside its contract, testlib's "fail"
};

struct Hole {
  HoleKind kind = HoleKind::fails;
  std::string what;     // the probe's kind ("self-loop", "n-above-max") or the output's ("reference + 1", "empty output")
  std::string rule;     // validators: the rule the input breaks, or the bound it sits on
  std::string where;    // the test, the group ("" for no group) or the invalid_input case
  std::string input;    // a probe's whole input (small)
  std::string output;   // checkers: the output it was given
  std::string answer;   // checkers: the right answer
  std::string message;  // what the program said (hopsuite's own reason where it is the one that rejects)
  std::vector<std::string> also{};  // the other groups or tests where the same hole shows, in order
};

// One program of the package, how it was built and what it did.
struct ProgramReport {
  package::PackageProgram program;
  std::string built;    // how it was made runnable; empty when it was not
  std::string not_run;  // why it was not run: a language hopsuite does not run, or its build failed
  // Validators: the tests given and accepted; inputs proved invalid (probes
  // and data/invalid_input cases) given and rejected; inputs just inside the
  // bounds given and accepted.
  std::size_t tests = 0, tests_accepted = 0;
  std::size_t invalid_given = 0, invalid_rejected = 0;
  std::size_t valid_given = 0, valid_accepted = 0;
  // Checkers: right outputs given and accepted, wrong outputs given and
  // rejected, answers of the setter's solutions it judged.
  std::size_t right_given = 0, right_accepted = 0, wrong_given = 0, wrong_rejected = 0, judged = 0;
  std::vector<Hole> holes;
  double seconds = 0;  // wall time of all its runs
};

// What an audit is asked, inputs only; the report holds what it found.
struct Settings {
  bool strict = false;  // a right answer file must be canonical
  Compare compare = Compare::tokens;
  bool limits_kill = false;  // a variant's limits and crashes count as kills
  Limits limits;
  ReferenceLimits reference_limits;
  TimeRules time;
};

struct Report {
  // What was audited, as it was read (never null), and how.
  std::shared_ptr<const package::Package> package = std::make_shared<const package::Package>();
  Settings settings;
  std::vector<TestRecord> tests;
  std::vector<std::string> package_errors;  // faults of the package: those read, then those the audit found
  std::vector<GroupReport> groups;          // a package's groups, in order of their first test
  input::Bounds bounds;                            // in force for tests outside any group
  std::vector<input::BoundReach> reached;          // which of those bounds all valid tests reach
  std::vector<std::vector<std::string>> identical;  // tests with the same input bytes, in order
  std::vector<std::string> adds_nothing;    // tests killing nothing the tests before them do not kill
  std::vector<ProgramVerdict> programs;     // table order
  std::vector<SolutionVerdict> solutions;   // the setter's, in the order given
  std::vector<package::Submission> unsupported;      // a package's submissions hopsuite cannot run
  std::vector<ProgramReport> package_programs;  // the package's validators, then its checker
  bool checker_judges = false;  // the package's checker judged the setter's solutions' answers
  TimeLimit time;
  std::vector<package::Added> added;
  std::vector<std::string> not_found;  // survivors --fix found no test for
  std::vector<std::string> removed;    // leftovers of an interrupted run --fix removed
  std::vector<std::string> leftover_notes;  // leftovers named, not removed: a line each
  // With a store of runs: how many runs it gave and how many were made.
  bool store_used = false;
  std::size_t runs_reused = 0, runs_made = 0;
  // 0 when clean, 1 otherwise. A folder is clean when the package has no
  // fault, every setter's solution meets its expectation, every input is valid, every answer file right (and canonical
  // under --strict), every reference agrees and every separable variant is
  // killed; listed inputs when no reference disagrees.
  int exit_status = 1;
};

}  // namespace hopsuite::audit
