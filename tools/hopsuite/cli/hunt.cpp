// hopsuite hunt: random testing of one program against hopheap (in memory,
// or a setter's solution as a process per test), shrinking, confirmation
// through the real executables, and the input kept as a new test.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hopsuite/package/discover.hpp"
#include "hopsuite/cli/commands.hpp"
#include "hopsuite/cli/options.hpp"
#include "hopsuite/cli/progress.hpp"
#include "hopsuite/cli/solutions.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/folder/new_file.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/package/write.hpp"
#include "hopsuite/render/stress_text.hpp"
#include "hopsuite/solutions/solution.hpp"
#include "hopsuite/stress/hunt.hpp"
#include "hopsuite/stress/hunt_bounds.hpp"

namespace hopsuite::cli {

namespace {

struct HuntCommand {
  std::string program;  // one of the fifteen, or a solution's PATH[=EXPECTED]
  std::string compare;  // empty: exact for one of the fifteen, tokens for a solution
  stress::HuntOptions hunt;
  bool weights_given = false;  // --min-weight, --max-weight or --unit
  std::uint64_t max_tests = 2'000'000;
  double max_seconds = 0;
  std::string bin;
  std::string out;
  std::string into, layout, group;
  bool yes = false;  // --into may write into data/sample
  Limits limits{.seconds = 2, .memory_mib = 2048};  // each run of a solution
  std::string sandbox = "auto";
  bool no_confirm = false;
  unsigned jobs = 1;  // a solution's runs at once
};

// What is judged: one of the fifteen in memory, or a setter's solution run
// as a process on every test.
struct Judged {
  const Program* program = nullptr;
  std::optional<solutions::SolutionArg> named;
  std::optional<solutions::Solution> solution;  // made runnable once the options hold
  std::string name;  // the program's name, or the solution's path as given
};

using Clock = std::chrono::steady_clock;

// One of the fifteen by name, or else a setter's solution (not yet made runnable).
Judged judged_named(const std::string& arg) {
  Judged j;
  if (const Program* p = program_named(arg)) {
    if (p->name == kReference) throw Trouble(std::string(kReference) + " is the reference; name another program");
    j.program = p;
    j.name = p->name;
    return j;
  }
  j.named = solutions::parse_solution_arg(arg);
  std::error_code ec;
  if (j.named->path.find('/') == std::string::npos && !std::filesystem::exists(j.named->path, ec)) {
    throw Trouble("unknown program " + escaped(arg) + "; one of: " + program_list() + "; or a solution's file");
  }
  j.name = j.named->path;
  return j;
}

// Random tests until one differs (true), --tests run out or time is up.
bool search(stress::Hunt& hunt, const HuntCommand& c, HuntProgress& progress, const std::function<bool()>& out_of_time) {
  bool found = false;
  try {
    found = hunt.search(c.max_tests, c.jobs, out_of_time, [&](std::uint64_t tests) { progress.tick(tests); });
  } catch (...) {
    progress.done();
    throw;
  }
  progress.done();
  return found;
}

// Where --into adds the test found, read before any search, so an unknown
// group or a folder that cannot be read stops the command at once.
std::optional<package::Into> into_of(const HuntCommand& c) {
  if (c.into.empty()) return std::nullopt;
  try {
    return package::open_into(c.into, *package::layout_choice_named(c.layout), c.group, c.yes);
  } catch (const Trouble& t) {
    throw Trouble(std::string("--into: ") + t.what());
  }
}

// Confirms the difference with the executables (unless --no-confirm),
// writes the input to --out and adds it as a test to --into (only once
// confirmed), adding to `s` what came of each; the status.
int confirm_and_keep(const HuntCommand& c, const Judged& judged, std::optional<package::Into>& into,
                     const std::string& input, const Outcome& reference, const Outcome& got, double seconds_used,
                     std::string& s) {
  int result = kDone;
  if (!c.no_confirm) {
    const std::string bin = bin_folder(c.bin);
    // Within what is left of --seconds (at least a second), for all runs together.
    const double seconds = c.max_seconds > 0 ? std::max(1.0, c.max_seconds - seconds_used) : 120;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // A solution already ran as a process: only hopheap's answer is left to confirm.
    std::vector<stress::ExpectedRun> runs{{&reference_program(), &reference}};
    if (judged.program) runs.emplace_back(judged.program, &got);
    const std::string trouble = stress::confirm_executables(bin, runs, input, deadline);
    if (trouble.empty()) {
      s += judged.program ? "confirmed by the executables in " + bin + "\n"
                          : "hopheap's answer confirmed by its executable in " + bin + "\n";
    } else {
      s += "NOT CONFIRMED by the executables:\n" + trouble;
      result = kTrouble;
    }
  }
  if (!c.out.empty()) {
    try {
      folder::check_new_file(c.out);  // again: it may have appeared during the search
      folder::write_new_file(folder::folder_of(c.out), folder::name_in_folder(c.out), input);
    } catch (const Trouble& t) {
      emit(s);
      throw Trouble(std::string("--out: ") + t.what());
    }
    s += "written to " + c.out + "\n";
  }
  if (into) {
    if (result != kDone) {
      s += "--into: nothing added, as the difference was not confirmed\n";
    } else {
      try {
        s += render::into_added(into->folder.path, package::add_into(*into, judged.name, input, reference.out),
                                judged.name);
      } catch (const Trouble& t) {
        emit(s);
        throw Trouble(std::string("--into: ") + t.what());
      }
    }
  }
  return result;
}

int run_hunt(HuntCommand& c) {
  Judged judged = judged_named(c.program);
  std::string notes = stress::settle_bounds(judged.program, c.hunt.bounds);
  if (!c.out.empty()) {
    try {
      folder::check_new_file(c.out);  // before the search, not after it
    } catch (const Trouble& t) {
      throw Trouble(std::string("--out: ") + t.what());
    }
  }
  std::optional<package::Into> into = into_of(c);
  if (into) {
    notes += render::into_cleared(into->cleared) +
             stress::fit_into(into->target.bounds, into->where, c.weights_given, c.hunt.bounds);
  }
  if (judged.named) {
    solutions::isolate(sandbox_mode_named(c.sandbox));
    judged.solution = solutions::prepare(*judged.named, solutions::default_cache_dir());
  }
  // A setter's solution is judged as the audit judges it: a difference in
  // whitespace alone is no finding there.
  if (c.compare.empty()) c.compare = judged.program ? "exact" : "tokens";
  const Judge judge = judged.program ? Judge(*judged.program, compare_named(c.compare)) : Judge(compare_named(c.compare));
  HuntProgress progress(stderr_is_terminal());
  // Each test's cost is bounded, so looking at the clock after every test
  // keeps --seconds a hard limit.
  const auto out_of_time = [&] { return c.max_seconds > 0 && progress.seconds() >= c.max_seconds; };
  // A solution's run ends at --timeout, or at the deadline when that comes
  // first; a run the deadline cut short says nothing.
  const auto run_solution = [&](std::string_view input) -> std::optional<Outcome> {
    Limits limits = c.limits;
    bool cut = false;
    if (c.max_seconds > 0) {
      const double left = c.max_seconds - progress.seconds();
      if (left <= 0) return std::nullopt;
      cut = left < limits.seconds;
      limits.seconds = std::min(limits.seconds, left);
    }
    Outcome o = solutions::run_solution(*judged.solution, input, "", limits);
    if (o.kind == OutcomeKind::missing || o.kind == OutcomeKind::cannot_start) {
      throw Trouble("cannot run " + judged.name + ": " + o.reason);
    }
    if (cut && o.kind == OutcomeKind::timeout) return std::nullopt;
    return o;
  };
  stress::Hunt hunt = judged.program ? stress::Hunt(judge, c.hunt) : stress::Hunt(judge, run_solution, c.hunt);
  const bool found = search(hunt, c, progress, out_of_time);
  const double search_seconds = progress.seconds();
  const std::string rate = judged.program ? "" : render::speed(hunt.tests(), search_seconds);
  const std::string against = judged.name + " against hopheap (compare: " + compare_name(judge.mode()) + ", seed " +
                              std::to_string(c.hunt.seed) + ")";
  if (!found) {
    emit(notes + render::nothing_found(hunt, judge, judged.name, against) + rate);
    return kNegative;
  }

  const input::Problem original = hunt.last();
  const input::Problem minimal = hunt.shrunk(original, out_of_time);
  const bool cut_short = out_of_time();
  Outcome reference, got;
  hunt.recalled(minimal, &reference, &got);
  const std::string input = input::to_text(minimal);
  std::string s = notes +
                  render::difference_text(hunt, judge, judged.name, against,
                                          {original, minimal, cut_short, reference, got}) +
                  rate;
  const int result = confirm_and_keep(c, judged, into, input, reference, got, progress.seconds(), s);
  emit(s);
  return result;
}

}  // namespace

void add_hunt(CLI::App& app, int& status) {
  auto c = std::make_shared<HuntCommand>();
  CLI::App* cmd = app.add_subcommand("hunt", "search for a small input on which a program differs from hopheap");
  cmd->footer(wrap(
      "Random testing of one program against the reference hopheap, both run in memory, on "
      "small random valid inputs (acyclic, vertex numbers shuffled, 0 <= k <= n) until the two "
      "differ; then the input is shrunk (fewer edges, fewer vertices, smaller k, smaller and "
      "fewer distinct weights) while they still differ, confirmed through the real "
      "executables, and printed with both answers. Seeded and reproducible. For a reference "
      "solver a difference is a fault, reported as such. Exit status 0 when a difference was "
      "found (and confirmed), 1 when none was found, 2 on trouble. input::Bounds: each test is "
      "small, and the exhaustive solvers are held to the n their cost allows (subsettable "
      "costs " + std::string(stress::cost_cap("subsettable").growth) + " steps and as much memory: n <= " +
      std::to_string(stress::cost_cap("subsettable").max_n) + "; lexorders " + std::string(stress::cost_cap("lexorders").growth) +
      " steps: n <= " + std::to_string(stress::cost_cap("lexorders").max_n) +
      "), so one test takes well under a second and --seconds holds as a hard "
      "wall-clock limit over the search and the shrinking; the confirmation runs each "
      "executable once under the remaining time (at least 1 s) and a 2048 MiB memory limit. "
      "--min-n and --min-k keep the search, and the shrinking, away from trivial inputs.\n\n"
      "A setter's solution (PROGRAM a path: an executable, a .cpp or .cc source compiled once "
      "and cached, or a .py source; PATH=EXPECTED is taken too) runs as a process on every "
      "test, supervised, in an empty folder of its own, under --timeout and --memory, its answer "
      "compared by tokens unless --compare exact is given (as audit judges it); a run "
      "that fails (non-zero exit, crash, time or memory limit) differs too; -j runs it on that "
      "many tests at once, drawn in seed order, and the first difference in that order is the one "
      "reported and shrunk, whatever the timing. The report gives the tests run a second, and only "
      "hopheap's answer is confirmed by its executable.\n\n"
      "--into DIR adds the input found, with hopheap's answer, as a new test of DIR in its own "
      "layout and numbering, once the difference is confirmed: beside the tests of a flat "
      "folder; in a package's data/secret or the --group named (NN.in, NN.ans and NN.yaml "
      "naming what it kills); for a Polygon-style package in a new folder beside it, with the "
      "<test> line to add to problem.xml. The inputs are then drawn within the target's "
      "bounds. Nothing is ever written over a file."));
  cmd->add_option("program", c->program,
                  "the program to test: one of the fifteen, or a setter's solution PATH[=EXPECTED]")
      ->required();
  add_seed_option(cmd, c->hunt.seed, "seed of the random inputs");
  cmd->add_option("--compare", c->compare,
                  "exact: output bytes must be equal (a missing line end differs); tokens: "
                  "whitespace-separated tokens must be equal (default: exact for one of the fifteen, tokens "
                  "for a setter's solution)")
      ->check(CLI::IsMember({"exact", "tokens"}));
  add_whole_option(cmd, "--min-n", c->hunt.bounds.min_n, "smallest vertex count, also while shrinking", 1, 30);
  add_whole_option(cmd, "--max-n", c->hunt.bounds.max_n, "largest vertex count", 1, 30);
  add_whole_option(cmd, "--min-k", c->hunt.bounds.min_k, "smallest hop count, also while shrinking", 0, 30);
  add_whole_option(cmd, "--max-m", c->hunt.bounds.max_m, "largest edge count", 0, 1000);
  CLI::Option* min_weight =
      add_whole_option(cmd, "--min-weight", c->hunt.bounds.weights.min, "smallest weight", INT32_MIN, INT32_MAX);
  CLI::Option* max_weight = add_whole_option(cmd, "--max-weight", c->hunt.bounds.weights.max,
                                             "largest weight (below INF)", INT32_MIN, INT32_MAX);
  CLI::Option* unit = cmd->add_flag("--unit", c->hunt.bounds.weights.unit, "every weight is 1");
  add_whole_option(cmd, "--tests", c->max_tests, "give up after this many tests", 1, std::int64_t{1} << 50);
  cmd->add_option("--seconds", c->max_seconds,
                  "give up after this many seconds of wall-clock time, shrinking included "
                  "(0: no limit)")
      ->capture_default_str()
      ->check(seconds_or_zero());
  cmd->add_option("--out", c->out,
                  "write the input found to this new file (an existing file is never replaced)");
  CLI::Option* into = cmd->add_option("--into", c->into,
                                      "add the input found, with hopheap's answer, as a new test of this folder");
  add_layout_option(cmd, c->layout)->needs(into);
  CLI::Option* group =
      cmd->add_option("--group", c->group, "with --into a package: the group the new test joins (within its bounds)")
          ->needs(into);
  cmd->add_flag("--yes", c->yes, "with --group sample: add the test to the samples, which the statement shows")
      ->needs(group);
  add_timeout_option(cmd, c->limits.seconds, "seconds each run of a solution may take");
  add_memory_option(cmd, c->limits.memory_mib);
  cmd->add_option("--sandbox", c->sandbox,
                  "how a setter's solution is walled off: auto (in a bubblewrap sandbox where one can be built), "
                  "require (no run without one) or off")
      ->capture_default_str()
      ->check(CLI::IsMember({"auto", "require", "off"}));
  add_bin_option(cmd, c->bin);
  add_jobs_option(cmd, c->jobs)->description(
      "a solution's runs at once, on tests drawn in seed order; the first difference in that order is the one "
      "reported, whatever the timing (default: the number of cores)");
  cmd->add_flag("--no-confirm", c->no_confirm, "do not run the executables on the result");
  cmd->callback([c, &status, min_weight, max_weight, unit] {
    c->weights_given = min_weight->count() + max_weight->count() + unit->count() > 0;
    status = run_hunt(*c);
  });
}

}  // namespace hopsuite::cli
